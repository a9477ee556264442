// Turning what the user types into YouTube results: pasted addresses, the Data API search when
// there is a key, yt-dlp's search otherwise and for further pages, playlist listings, and the
// paging state the dialog keeps. The network and yt-dlp work blocks its thread, so the dialog
// runs it on a worker with a copy of the request and applies the outcome on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

struct YouTubeResult {
    std::string videoId;   // never empty in a stored result
    std::string title;     // never empty in a stored result
    std::string channel;   // may be empty
    std::string duration;  // "3:32", may be empty
};

struct YouTubeUrl {
    bool ok = false;
    std::string id;
    bool isPlaylist = false;
    bool isChannel = false;
};

// Recognises a playlist ("list="), a channel ("/channel/", "/@"), a watch address ("v=") or a
// short link ("youtu.be/"). A video or playlist id must be [A-Za-z0-9_-]{1,64}: ids end up in
// file names and command lines, so anything else is refused rather than cleaned.
YouTubeUrl ParseYouTubeUrl(std::string_view text);
bool IsValidYouTubeId(std::string_view id);

// Percent-encodes every UTF-8 byte except letters, digits and "-._~" (a space too).
std::string UrlEncode(std::string_view text);

// &amp; &lt; &gt; &quot; &apos; and numeric references, in one pass; unknown ones stay.
std::string DecodeHtmlEntities(std::string_view text);

// The Data API search URL on `apiBase` ("https://www.googleapis.com"). The key goes in as stored
// and must never be logged with the URL.
std::string YouTubeApiSearchUrl(std::string_view apiBase, std::string_view apiKey,
                                std::string_view query, std::string_view pageToken);
// Reads a search answer: the results with a video id (titles with entities decoded) and the
// next page token (empty when there is none). False when nothing usable was found.
bool ParseApiSearchAnswer(std::string_view answer, std::vector<YouTubeResult>& results,
                          std::string& nextPageToken);
// yt-dlp's "--flat-playlist --dump-json" output: one object per line, other lines skipped.
std::vector<YouTubeResult> ParseYtdlpJsonLines(std::string_view output);

// yt-dlp is asked for this many more results each page.
inline constexpr int kYtdlpPageSize = 50;
// The page token that means "the next page is a longer yt-dlp search".
inline constexpr std::string_view kYtdlpPageToken = "ytdlp";

// Everything a search needs, copied so that a worker can run it.
struct YouTubeSearchRequest {
    std::uint64_t generation = 0;
    bool playlist = false;  // list the playlist `query` instead of searching
    bool more = false;      // a further page of the current results
    std::string query;
    std::string pageToken;  // empty for the first page
    std::string apiBase;
    std::string apiKey;  // empty: no key
    std::string webBase;
    std::vector<std::string> shownIds;  // ids already shown (yt-dlp paging)
    int ytdlpResultCount = 0;
    const std::atomic<bool>* cancel = nullptr;
};

struct YouTubeSearchOutcome {
    std::uint64_t generation = 0;
    bool more = false;
    bool ok = false;
    std::vector<YouTubeResult> results;  // for a further page: only the new ones
    std::string nextPageToken;
    int ytdlpResultCount = 0;
};

// Runs the request on the calling thread: the API first when there is a key, yt-dlp otherwise
// or when the API fails on a first page; yt-dlp pages ask for 50 more than last time and keep
// only the ids not shown yet.
YouTubeSearchOutcome RunYouTubeSearch(const YouTubeSearchRequest& request);

// What the dialog shows and how to get more; UI thread only. Each new search starts a new
// generation, and an outcome of an older one is dropped, so that a late page of an old query
// is never appended and a second "more" while one runs does not duplicate a page.
class YouTubeSearchState {
  public:
    const std::vector<YouTubeResult>& results() const { return results_; }
    const std::string& nextPageToken() const { return nextPageToken_; }
    const std::string& lastQuery() const { return lastQuery_; }
    bool playlistMode() const { return playlistMode_; }
    const std::string& playlistId() const { return playlistId_; }
    bool loadingMore() const { return moreInFlight_; }
    bool HasMore() const { return !nextPageToken_.empty() && !playlistMode_; }

    // A new search (or a playlist listing when `playlist`): clears the results.
    YouTubeSearchRequest BeginSearch(std::string_view query, bool playlist);
    // The next page, or nothing when there is none or one is already on its way.
    std::optional<YouTubeSearchRequest> BeginMore();
    // Takes an outcome; false (and nothing changed) when it belongs to an older request.
    bool Apply(YouTubeSearchOutcome outcome);
    // Empties everything (the dialog opening, start-up and exit).
    void Reset();

    // Where requests go; set from the settings before a search.
    std::string apiBase;
    std::string apiKey;
    std::string webBase;

  private:
    YouTubeSearchRequest MakeRequest();

    std::vector<YouTubeResult> results_;
    std::string lastQuery_;
    std::string nextPageToken_;
    bool playlistMode_ = false;
    std::string playlistId_;
    int ytdlpResultCount_ = 0;
    std::uint64_t generation_ = 0;
    bool moreInFlight_ = false;
};

}  // namespace corvellum
