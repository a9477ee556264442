// Turning a directory row into stream URLs the engine can open: following playlist links (a
// bounded chain of small fetches), reading TuneIn tune answers and looking up iHeartRadio streams.
// HLS addresses (".m3u8") are streams in their own right: the engine plays them, so they are
// never resolved here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui_port.h"
#include "radio/radio_fetcher.h"
#include "radio/radio_types.h"

namespace corvellum {

// At most this many playlists are fetched along one chain of playlists naming playlists.
inline constexpr int kPlaylistFetchCap = 3;
// A choice menu longer than this helps nobody; a playlist listing more is cut here.
inline constexpr std::size_t kMaxStreamCandidates = 100;

// True when the url (path, before any "?") ends in ".m3u" or ".pls", without regard to case.
bool IsPlaylistUrl(std::string_view url);
// True when the url (before any "?") ends in ".m3u8", without regard to case.
bool IsHlsUrl(std::string_view url);
// True for an HLS playlist text ("#EXT-X-" tags): a stream, not a list of streams.
bool IsHlsPlaylistText(std::string_view text);

// The first stream URL of a PLS or M3U text, or empty.
std::string FirstStreamInPlaylist(std::string_view text);
// Every stream URL of a PLS (File1..File20) or M3U text with its label (the title, else
// "Stream n").
std::vector<StreamCandidate> PlaylistCandidates(std::string_view text);

// Follows a playlist link to a stream URL. A link that answers with audio, or with an HLS
// playlist, is the stream itself. Empty when nothing usable came back or the chain loops.
std::string ResolvePlaylistUrl(RadioFetcher& fetcher, std::string_view url);

// iHeartRadio streams of a station (the id must be all digits).
std::string IHeartStreamUrl(RadioFetcher& fetcher, const RadioHosts& hosts,
                            std::string_view stationId);
std::vector<StreamCandidate> IHeartStreamCandidates(RadioFetcher& fetcher, const RadioHosts& hosts,
                                                    std::string_view stationId);
// The streams behind a TuneIn tune link, playlists left out, each url once.
std::vector<StreamCandidate> TuneInCandidates(RadioFetcher& fetcher, std::string_view tuneUrl);

// One stream URL for a row, or empty.
std::string ResolveStreamUrl(RadioFetcher& fetcher, const RadioHosts& hosts,
                             const StationResult& result);
// The labelled streams of a row (playlists resolved where possible, each url once); possibly
// empty.
std::vector<StreamCandidate> StreamCandidates(RadioFetcher& fetcher, const RadioHosts& hosts,
                                              const StationResult& result);

struct ChosenStream {
    std::string url;         // empty when there is none
    bool dismissed = false;  // the user closed the menu: nothing is said
};
// The url to use among a row's streams: the only one, or the one picked from the numbered menu
// when there are several.
ChosenStream ChooseStream(UiPort& ui, const std::vector<StreamCandidate>& candidates);

}  // namespace corvellum
