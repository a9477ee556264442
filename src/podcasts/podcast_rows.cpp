#include "podcasts/podcast_rows.h"

#include <cmath>

#include "common/time_text.h"
#include "common/utf.h"
#include "i18n/translate.h"

namespace corvellum {

namespace {

constexpr std::size_t kSnippetMax = 150;
constexpr std::size_t kSnippetCut = 147;
// Less than this much left counts as heard: outros and credits are often skipped.
constexpr double kPlayedMargin = 60.0;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string FillNumbers(const char* key, std::initializer_list<int> numbers) {
    const std::string pattern = TranslateUtf8(key);
    std::string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%d") == 0 && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string EpisodeDateLabel(std::string_view pubDate) {
    const std::size_t comma = pubDate.find(',');
    if (comma == std::string_view::npos || pubDate.size() - comma <= 12) return {};
    return " (" + std::string(pubDate.substr(comma + 2, 11)) + ")";
}

std::string EpisodeSnippet(std::string_view description) {
    std::string text;
    text.reserve(description.size());
    for (std::size_t i = 0; i < description.size(); ++i) {
        if (description[i] == '<') {
            const std::size_t close = description.find('>', i);
            if (close == std::string_view::npos) break;
            i = close;
        } else {
            text += description[i];
        }
    }
    ReplaceAll(text, "&nbsp;", " ");
    ReplaceAll(text, "&amp;", "&");
    ReplaceAll(text, "&quot;", "\"");
    ReplaceAll(text, "&apos;", "'");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    const std::size_t start = text.find_first_not_of(" \n\r\t");
    if (start == std::string::npos) return {};
    text.erase(0, start);
    if (Utf16Length(text) > kSnippetMax) text = TruncateUtf16(text, kSnippetCut) + "...";
    return text;
}

std::string ListeningMark(double position, std::int32_t durationSeconds) {
    if (!(position > 0.0)) return {};
    if (durationSeconds <= 0) return Translate("(started)");
    const double left = static_cast<double>(durationSeconds) - position;
    if (left < kPlayedMargin) return Translate("(played)");
    std::string mark = Translate("(%s left)");
    const std::size_t at = mark.find("%s");
    if (at != std::string::npos) mark.replace(at, 2, FormatTime(std::floor(left)));
    return mark;
}

std::string EpisodeRow(const Episode& episode, double position) {
    std::string row = episode.title + EpisodeDateLabel(episode.pubDate);
    const std::string mark = ListeningMark(position, episode.durationSeconds);
    if (!mark.empty()) row += " " + mark;
    const std::string snippet = EpisodeSnippet(episode.description);
    if (!snippet.empty()) row += " - " + snippet;
    return row;
}

std::string MoveText(std::string_view name, const std::string* nameAbove) {
    if (nameAbove == nullptr) return std::string(name) + Translate(" moved to top");
    return std::string(name) + Translate(" moved below ") + *nameAbove;
}

EpisodeQueue BuildEpisodeQueue(const std::vector<Episode>& episodes, const std::vector<int>& rows) {
    EpisodeQueue queue;
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(episodes.size())) continue;
        const Episode& episode = episodes[static_cast<std::size_t>(row)];
        if (episode.enclosureUrl.empty()) continue;
        queue.urls.push_back(episode.enclosureUrl);
        if (!episode.chaptersUrl.empty()) {
            queue.chapterDocuments[episode.enclosureUrl] = episode.chaptersUrl;
        }
    }
    return queue;
}

FeedAddress SplitFeedCredentials(std::string_view url) {
    FeedAddress address{std::string(url), {}, {}};
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return address;
    const std::size_t hostStart = scheme + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", hostStart);
    const std::string_view authority =
        url.substr(hostStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                                     : authorityEnd - hostStart);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return address;
    const std::string_view userInfo = authority.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    address.userName = PercentDecode(userInfo.substr(0, colon));
    if (colon != std::string_view::npos)
        address.password = PercentDecode(userInfo.substr(colon + 1));
    address.url =
        std::string(url.substr(0, hostStart)) + std::string(url.substr(hostStart + at + 1));
    return address;
}

std::string DownloadStatusText(const std::map<int, DownloadProgress>& running, int pending) {
    if (running.empty() && pending <= 0) return Translate("No downloads running");
    std::string text;
    for (const auto& [id, progress] : running) {
        if (!text.empty()) text += ", ";
        text += progress.title + " ";
        if (progress.total > 0) {
            text += std::to_string(progress.received * 100 / progress.total) + "%";
        } else {
            text += std::to_string(progress.received >> 20) + " MB";
        }
    }
    if (pending > 0) {
        if (!text.empty()) text += ", ";
        text += FillNumbers("%d waiting", {pending});
    }
    return text;
}

std::uint64_t RequestGenerations::begin(Kind kind) {
    current_[kind] = ++next_;
    return current_[kind];
}

bool RequestGenerations::isCurrent(Kind kind, std::uint64_t generation) const {
    return generation != 0 && current_[kind] == generation;
}

void RequestGenerations::invalidateAll() {
    for (std::uint64_t& generation : current_) generation = ++next_;
}

void EpisodeChapterLinks::add(const std::map<std::string, std::string>& documents) {
    for (const auto& [url, document] : documents) documents_[url] = document;
}

std::string EpisodeChapterLinks::documentFor(std::string_view url) const {
    const auto found = documents_.find(url);
    return found == documents_.end() ? std::string() : found->second;
}

}  // namespace corvellum
