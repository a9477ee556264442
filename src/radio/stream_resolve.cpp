/*
 * Turns a chosen StationResult into playable web addresses: a single URL through ResolveStreamUrl,
 * or labelled choices through StreamCandidates and then ChooseStream, which asks the user only
 * when more than one remains. TuneIn links are fetched and read as PLS or M3U playlists,
 * iHeartRadio ids are looked up for their "streams" object, and Radio Browser urls are taken as
 * they stand. Playlist links met along the way are followed by ResolvePlaylistUrl, for at most
 * kPlaylistFetchCap fetches and never the same URL twice. Every URL returned by ResolveStreamUrl
 * or StreamCandidates has passed IsFetchedStreamUrl: an http or https address without control
 * characters.
 */
#include "radio/stream_resolve.h"

#include <algorithm>
#include <optional>

#include "common/json.h"
#include "radio/radio_text.h"

namespace corvellum {
namespace {

constexpr std::string_view kJsonAccept = "Accept: application/json\r\n";

std::string PathPart(std::string_view url) {
    std::string lower = RadioLower(url);
    const std::size_t cut = lower.find_first_of("?#");
    if (cut != std::string::npos) lower.resize(cut);
    return lower;
}

// Splits at line feeds; each line without leading blanks and trailing blanks and carriage
// returns.
std::vector<std::string_view> PlaylistLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    // Using <= keeps an empty last line after a trailing line feed and gives one empty line for
    // empty text; callers skip short lines.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// The value of a PLS key ("file3=") found in the lower-cased copy, read from the text itself up
// to the line end, blanks trimmed; nothing when the key is absent.
std::optional<std::string> PlsValue(std::string_view text, std::string_view lower,
                                    const std::string& key) {
    // The search runs in the lower-cased copy so that "File1=" and "FILE1=" match too. RadioLower
    // keeps the byte length, so the offset is valid in the original text and the value keeps its
    // case.
    const std::size_t at = lower.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + key.size();
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    return std::string(RadioTrim(text.substr(start, end - start)));
}

void AppendUnique(std::vector<StreamCandidate>& list, StreamCandidate candidate) {
    // Duplicates are judged by url alone; the label of the first one kept wins.
    const bool seen = std::any_of(list.begin(), list.end(), [&](const StreamCandidate& kept) {
        return kept.url == candidate.url;
    });
    if (!seen) list.push_back(std::move(candidate));
}

bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 20) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The "streams" object of an iHeartRadio station answer (at the top or in its first hit); false
// when there is none.
bool IHeartStreams(RadioFetcher& fetcher, const RadioHosts& hosts, std::string_view stationId,
                   JsonDocument& doc, const JsonValue*& streams) {
    // The id goes into the request path, so only digits are sent.
    if (!AllDigits(stationId)) return false;
    RadioFetchResponse response =
        fetcher.fetch(hosts.iHeart + "/api/v2/content/liveStations/" + std::string(stationId),
                      kJsonAccept, RadioFetchKind::kDocument);
    // doc owns the parsed tree and streams points into it, so the caller must keep doc alive while
    // it reads streams.
    if (!response.ok || !ParseJson(response.body, doc)) return false;
    streams = JsonObjectMember(doc, "streams");
    if (!streams) {
        const JsonValue* hits = JsonArrayMember(doc, "hits");
        if (hits && !hits->Empty()) streams = JsonObjectMember((*hits)[0], "streams");
    }
    return streams != nullptr;
}

// A url as the engine will be given it: no control characters, no surrounding blanks.
bool IsUsableUrl(std::string_view url) {
    if (url.empty()) return false;
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A url read out of a fetched answer: only a web address may come from a server, never a local
// path or another scheme that the engine would open on this machine.
bool IsFetchedStreamUrl(std::string_view url) {
    return IsUsableUrl(url) &&
           (RadioStartsWithNoCase(url, "http://") || RadioStartsWithNoCase(url, "https://"));
}

}  // namespace

bool IsPlaylistUrl(std::string_view url) {
    const std::string path = PathPart(url);
    // At least one character must come before ".m3u" or ".pls". ".m3u8" does not match here, so
    // HLS links are never fetched as playlists.
    if (path.size() < 5) return false;
    return path.ends_with(".m3u") || path.ends_with(".pls");
}

bool IsHlsUrl(std::string_view url) {
    const std::string path = PathPart(url);
    return path.size() >= 6 && path.ends_with(".m3u8");
}

bool IsHlsPlaylistText(std::string_view text) {
    return text.find("#EXT-X-") != std::string_view::npos;
}

std::string FirstStreamInPlaylist(std::string_view text) {
    const std::string lower = RadioLower(text);
    // When "[playlist]" appears in any letter case and file1 is non-empty, that value wins;
    // otherwise the text is read as M3U.
    if (text.size() >= 10 && lower.find("[playlist]") != std::string::npos) {
        if (const auto value = PlsValue(text, lower, "file1="); value && !value->empty()) {
            return *value;
        }
    }
    for (const std::string_view line : PlaylistLines(text)) {
        if (line.size() >= 4 && line.front() != '#' && line.starts_with("http")) {
            return std::string(line);
        }
    }
    if (text.size() >= 4 && text.starts_with("http")) {
        return std::string(text.substr(0, text.find_first_of("\r\n \t")));
    }
    return {};
}

std::vector<StreamCandidate> PlaylistCandidates(std::string_view text) {
    std::vector<StreamCandidate> candidates;
    const std::string lower = RadioLower(text);
    if (text.size() > 9 && lower.find("[playlist]") != std::string::npos) {
        // Entries file1 to file20 are read in number order. A missing or empty fileN is skipped
        // without ending the loop, and a non-empty titleN replaces the "Stream N" label.
        for (int n = 1; n <= 20; ++n) {
            const auto url = PlsValue(text, lower, "file" + std::to_string(n) + "=");
            if (!url || url->empty()) continue;
            std::string label = "Stream " + std::to_string(n);
            if (const auto title = PlsValue(text, lower, "title" + std::to_string(n) + "=");
                title && !title->empty()) {
                label = *title;
            }
            candidates.push_back({*url, std::move(label)});
        }
        // A PLS with no usable entry falls through to the M3U reading of the same text.
        if (!candidates.empty()) return candidates;
    }
    std::string pendingTitle;
    int k = 1;
    for (const std::string_view line : PlaylistLines(text)) {
        if (candidates.size() >= kMaxStreamCandidates) break;
        // "#EXTINF:-1,Morning Show" sets the label of the next URL line. An EXTINF with nothing
        // after its comma keeps whatever title is pending.
        if (line.size() > 7 && line.starts_with("#EXTINF:")) {
            const std::size_t comma = line.find(',');
            if (comma != std::string_view::npos && comma + 1 < line.size()) {
                pendingTitle = std::string(line.substr(comma + 1));
            }
            continue;
        }
        if (line.starts_with("#") || line.size() < 4 || !line.starts_with("http")) continue;
        // Numbering counts only the URLs added: with a title on the first URL only, the second is
        // labelled "Stream 2".
        std::string label = pendingTitle.empty() ? "Stream " + std::to_string(k) : pendingTitle;
        candidates.push_back({std::string(line), std::move(label)});
        pendingTitle.clear();
        ++k;
    }
    return candidates;
}

std::string ResolvePlaylistUrl(RadioFetcher& fetcher, std::string_view url) {
    std::vector<std::string> visited;
    std::string current(url);
    // Every fetched URL goes into visited, so a playlist that points back to an earlier one ends
    // the walk with no result.
    for (int fetches = 0; fetches < kPlaylistFetchCap; ++fetches) {
        visited.push_back(current);
        const RadioFetchResponse response = fetcher.fetch(current, {}, RadioFetchKind::kPlaylist);
        if (!response.ok) return {};
        // The link is the stream itself (a server that sends audio whatever the name says).
        if (IsAudioStreamContentType(response.contentType)) return current;
        if (response.body.empty()) return {};
        // HLS text is left for the engine to read, so the HLS playlist URL itself is the answer.
        if (IsHlsPlaylistText(response.body)) return current;
        std::string next = FirstStreamInPlaylist(response.body);
        if (!IsFetchedStreamUrl(next)) return {};
        if (!IsPlaylistUrl(next)) return next;
        if (std::find(visited.begin(), visited.end(), next) != visited.end()) return {};
        current = std::move(next);
    }
    // The cap is reached with a playlist still to fetch: the engine may still open it.
    return current;
}

std::string IHeartStreamUrl(RadioFetcher& fetcher, const RadioHosts& hosts,
                            std::string_view stationId) {
    JsonDocument doc;
    const JsonValue* streams = nullptr;
    if (!IHeartStreams(fetcher, hosts, stationId, doc, streams)) return {};
    // The keys are in order of preference and the first web address found wins, so a Shoutcast
    // stream is taken before PLS or HLS.
    for (const char* key :
         {"shoutcast_stream", "secure_shoutcast_stream", "pls_stream", "hls_stream"}) {
        std::string url = JsonString(*streams, key);
        if (IsFetchedStreamUrl(url)) return url;
    }
    return {};
}

std::vector<StreamCandidate> IHeartStreamCandidates(RadioFetcher& fetcher, const RadioHosts& hosts,
                                                    std::string_view stationId) {
    static constexpr std::pair<const char*, const char*> kStreams[] = {
        {"shoutcast_stream", "Shoutcast"},
        {"secure_shoutcast_stream", "Shoutcast (Secure)"},
        {"pls_stream", "PLS"},
        {"hls_stream", "HLS"},
        {"stw_stream", "STW"},
        {"flv_stream", "FLV"},
        {"secure_pls_stream", "PLS (Secure)"},
        {"secure_hls_stream", "HLS (Secure)"},
    };
    std::vector<StreamCandidate> candidates;
    JsonDocument doc;
    const JsonValue* streams = nullptr;
    if (!IHeartStreams(fetcher, hosts, stationId, doc, streams)) return candidates;
    // All eight keys are tried in table order; each usable url is offered once, under the label of
    // the first key that gave it.
    for (const auto& [key, label] : kStreams) {
        std::string url = JsonString(*streams, key);
        if (IsFetchedStreamUrl(url)) AppendUnique(candidates, {std::move(url), label});
    }
    return candidates;
}

std::vector<StreamCandidate> TuneInCandidates(RadioFetcher& fetcher, std::string_view tuneUrl) {
    std::vector<StreamCandidate> kept;
    const RadioFetchResponse response = fetcher.fetch(tuneUrl, {}, RadioFetchKind::kPlaylist);
    if (!response.ok) return kept;
    // When the tune link answers with audio or HLS text, it is the stream itself and is offered
    // alone.
    if (IsAudioStreamContentType(response.contentType) || IsHlsPlaylistText(response.body)) {
        kept.push_back({std::string(tuneUrl), "Stream"});
        return kept;
    }
    if (response.body.empty()) return kept;
    std::vector<StreamCandidate> found = PlaylistCandidates(response.body);
    // A lone playlist entry is fetched once more and its entries are appended. The playlist entry
    // itself is then dropped below by IsPlaylistUrl, unless the fetch showed it to be audio.
    if (found.size() == 1 && IsPlaylistUrl(found[0].url)) {
        const RadioFetchResponse inner = fetcher.fetch(found[0].url, {}, RadioFetchKind::kPlaylist);
        if (inner.ok && IsAudioStreamContentType(inner.contentType)) {
            // The "playlist" is the stream: keep it, under its label.
            kept.push_back(found[0]);
            return kept;
        }
        if (inner.ok && !inner.body.empty()) {
            std::vector<StreamCandidate> more = PlaylistCandidates(inner.body);
            found.insert(found.end(), more.begin(), more.end());
        }
    }
    for (StreamCandidate& candidate : found) {
        // Any playlist link still left at this point is not offered.
        if (!IsFetchedStreamUrl(candidate.url) || IsPlaylistUrl(candidate.url)) continue;
        AppendUnique(kept, std::move(candidate));
    }
    return kept;
}

std::string ResolveStreamUrl(RadioFetcher& fetcher, const RadioHosts& hosts,
                             const StationResult& result) {
    std::string url;
    switch (result.source) {
        case RadioSource::kTuneIn:
            url = ResolvePlaylistUrl(fetcher, result.url);
            break;
        case RadioSource::kIHeart:
            url = IHeartStreamUrl(fetcher, hosts, result.stationId);
            break;
        case RadioSource::kRadioBrowser:
            url = result.url;
            break;
    }
    // Whatever the directory, only a web address reaches the engine.
    if (!IsFetchedStreamUrl(url)) return {};
    // A playlist link from any directory is followed. If that fails, the playlist link itself is
    // returned for the engine to try.
    if (IsPlaylistUrl(url)) {
        std::string resolved = ResolvePlaylistUrl(fetcher, url);
        if (!resolved.empty()) url = std::move(resolved);
    }
    return url;
}

std::vector<StreamCandidate> StreamCandidates(RadioFetcher& fetcher, const RadioHosts& hosts,
                                              const StationResult& result) {
    std::vector<StreamCandidate> found;
    switch (result.source) {
        case RadioSource::kTuneIn:
            found = TuneInCandidates(fetcher, result.url);
            break;
        case RadioSource::kIHeart:
            found = IHeartStreamCandidates(fetcher, hosts, result.stationId);
            break;
        case RadioSource::kRadioBrowser:
            // Radio Browser already gives a stream address, so no fetch is made for it.
            found.push_back({result.url, "Stream"});
            break;
    }
    std::vector<StreamCandidate> candidates;
    for (StreamCandidate& candidate : found) {
        // A directory's answer may name a local file or another scheme the engine would open
        // on this machine (file://, a bare path, ytdl://, subfile,...): only web addresses pass.
        if (!IsFetchedStreamUrl(candidate.url)) continue;
        // As in ResolveStreamUrl, a failed resolution keeps the playlist link.
        if (IsPlaylistUrl(candidate.url)) {
            std::string resolved = ResolvePlaylistUrl(fetcher, candidate.url);
            if (!resolved.empty()) candidate.url = std::move(resolved);
        }
        // Two playlists often lead to the same stream: it is offered once.
        AppendUnique(candidates, std::move(candidate));
    }
    return candidates;
}

ChosenStream ChooseStream(UiPort& ui, const std::vector<StreamCandidate>& candidates) {
    ChosenStream chosen;
    // With no candidates the result has an empty url and dismissed stays false, so callers can
    // tell "nothing found" from "menu dismissed".
    if (candidates.size() == 1) {
        chosen.url = candidates[0].url;
    } else if (candidates.size() > 1) {
        std::vector<std::string> labels;
        for (const StreamCandidate& candidate : candidates) labels.push_back(candidate.label);
        const std::optional<std::size_t> pick = ui.chooseFromMenu(labels);
        // A pick outside the list counts as dismissed, the same as no pick.
        if (pick && *pick < candidates.size()) {
            chosen.url = candidates[*pick].url;
        } else {
            chosen.dismissed = true;
        }
    }
    return chosen;
}

}  // namespace corvellum
