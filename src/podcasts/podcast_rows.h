// What the Podcasts dialog shows and hands on, as plain functions: episode rows with their date,
// snippet and listening marks, the move texts, the play queue with each episode's chapter
// document, feed addresses with their credentials taken out, and request generations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "podcasts/download_manager.h"
#include "podcasts/feed.h"

namespace corvellum {

// The translated text with each "%d" replaced by the next number.
std::string FillNumbers(const char* key, std::initializer_list<int> numbers);

// " (06 May 2024)" for an RFC 822 date: the 11 characters that start 2 after the comma, when
// the comma lies more than 12 characters before the end; empty otherwise.
std::string EpisodeDateLabel(std::string_view pubDate);

// The description without tags and common entities, leading white space removed, cut to 147
// characters and "..." when longer than 150 (counted in UTF-16 units, never splitting one).
std::string EpisodeSnippet(std::string_view description);

// How much of an episode was heard, from its remembered position: "" when never started,
// "(played)" when less than a minute was left, "(23:10 left)" when the length is known, else
// "(started)". Translated.
std::string ListeningMark(double position, std::int32_t durationSeconds);

// Title, then " (date)", then " " + the listening mark, then " - " + snippet when there is one.
std::string EpisodeRow(const Episode& episode, double position);

// "name moved below above", or "name moved to top" when nothing is above (translated).
std::string MoveText(std::string_view name, const std::string* nameAbove);

// The URLs to play, in list order, and the chapter document of every queued episode that has
// one (keyed by its URL), so each entry finds its own chapters when it opens.
struct EpisodeQueue {
    std::vector<std::string> urls;
    std::map<std::string, std::string> chapterDocuments;
};
// Rows outside the list, and episodes without an enclosure, are left out.
EpisodeQueue BuildEpisodeQueue(const std::vector<Episode>& episodes, const std::vector<int>& rows);

// A feed address typed as "https://user:pass@host/feed": the address to store, without the
// user information, and the credentials (percent-decoded) for the one fetch.
struct FeedAddress {
    std::string url;
    std::string userName;
    std::string password;
};
FeedAddress SplitFeedCredentials(std::string_view url);

// Generations of the dialog's requests, one counter per kind: a result counts only when its
// generation is still the current one of its kind. invalidateAll (the dialog closed) drops
// every result in flight.
class RequestGenerations {
  public:
    enum Kind { kEpisodes, kSearch, kPreview, kAddFeed, kImport, kKinds };
    std::uint64_t begin(Kind kind);
    bool isCurrent(Kind kind, std::uint64_t generation) const;
    void invalidateAll();

  private:
    std::uint64_t next_ = 0;
    std::uint64_t current_[kKinds] = {};
};

// What the downloads are doing, said on request: each running one with its share done (or the
// megabytes so far when the length is unknown), then how many wait; "No downloads running".
std::string DownloadStatusText(const std::map<int, DownloadProgress>& running, int pending);

// The chapter documents of queued episodes, kept for the run, keyed by the episode URL.
class EpisodeChapterLinks {
  public:
    // The queue's links replace earlier links of the same URLs.
    void add(const std::map<std::string, std::string>& documents);
    // The document of the episode URL, or empty.
    std::string documentFor(std::string_view url) const;

  private:
    std::map<std::string, std::string, std::less<>> documents_;
};

}  // namespace corvellum
