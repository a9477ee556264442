/*
 * Drives the YouTube dialog without its window. submit sorts the typed text: a pasted video plays
 * at once, while a search or a playlist listing goes through startSearch. loadMore and
 * selectionMoved fetch further pages through startMore. Each search, page and download runs on a
 * worker from s_.tasks, and its apply step runs later on the UI thread. For searches and pages,
 * when state_.Apply declines the outcome, nothing is shown or said. view_ may be null between a
 * detach and the next attach, so every drawing step checks it, while announcements still go out.
 */
#include "youtube/youtube_dialog_flow.h"

#include <memory>
#include <utility>

#include "i18n/translate.h"
#include "youtube/youtube_download.h"
#include "youtube/ytdlp.h"

namespace corvellum {

namespace {

// The translated text with its one "%d" filled in.
std::string CountText(const char* key, int count) {
    // Only the first "%d" is replaced, and a translation without one is returned as it is. For
    // example, "%d results" with 12 gives "12 results".
    std::string text = TranslateUtf8(key);
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

// Strips spaces, tabs and line breaks from both ends, and text that is all whitespace gives an
// empty string, which submit ignores. For "  cats \n", first is 2 and last is 5, so substr(2, 4)
// gives "cats".
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Rows for the results from index `from` onwards, so that startMore can append only a new page's
// entries. A `from` at or past the end gives no rows.
std::vector<std::string> RowsOf(const std::vector<YouTubeResult>& results, std::size_t from) {
    std::vector<std::string> rows;
    for (std::size_t i = from; i < results.size(); ++i)
        rows.push_back(YouTubeResultRow(results[i]));
    return rows;
}

}  // namespace

std::string YouTubeResultRow(const YouTubeResult& result) {
    std::string row = result.title;
    if (!result.channel.empty()) row += " - " + result.channel;
    if (!result.duration.empty()) row += " [" + result.duration + "]";
    return row;
}

YouTubeInput ClassifyYouTubeInput(std::string_view text) {
    YouTubeInput input;
    // A quick text test before parsing: text naming youtube.com must be longer than 10 characters,
    // and text naming youtu.be at least 8. Anything else stays a search without being parsed.
    const bool address = (text.size() > 10 && text.find("youtube.com") != std::string_view::npos) ||
                         (text.size() >= 8 && text.find("youtu.be") != std::string_view::npos);
    if (!address) return input;
    const YouTubeUrl url = ParseYouTubeUrl(text);
    // A channel is searched as typed: its videos come up by name.
    if (!url.ok || url.isChannel) return input;
    input.kind = url.isPlaylist ? YouTubeInput::Kind::kPlaylist : YouTubeInput::Kind::kVideo;
    input.id = url.id;
    return input;
}

YouTubeDialogFlow::YouTubeDialogFlow(YouTubeSearchState& state, YouTubeDialogServices services)
    : state_(state), s_(std::move(services)) {}

void YouTubeDialogFlow::attach(YouTubeResultsView* view) {
    // Keep where requests go: the dialog sets them from the settings before attaching.
    const std::string apiBase = state_.apiBase;
    const std::string apiKey = state_.apiKey;
    const std::string webBase = state_.webBase;
    // The three request settings are saved around Reset and put back, so that the emptied state
    // still knows where to send requests.
    state_.Reset();
    state_.apiBase = apiBase;
    state_.apiKey = apiKey;
    state_.webBase = webBase;
    view_ = view;
    // Draws the emptied list and the Load More state in the new view, or does nothing when the
    // view is null.
    showAll();
}

void YouTubeDialogFlow::say(const std::string& text) {
    s_.announcer.announce(text, true);
}

void YouTubeDialogFlow::showAll() {
    if (!view_) return;
    view_->showRows(RowsOf(state_.results(), 0));
    view_->setLoadMoreEnabled(state_.HasMore());
}

void YouTubeDialogFlow::submit(std::string_view typed) {
    const std::string text = Trimmed(typed);
    if (text.empty()) return;
    const YouTubeInput input = ClassifyYouTubeInput(text);
    switch (input.kind) {
        case YouTubeInput::Kind::kVideo:
            // A pasted video plays at once; the list is emptied, as after any new search.
            state_.BeginSearch(text, false);
            showAll();
            // The video id goes as the title, since a pasted address has no result row to name it.
            if (s_.play) s_.play(WatchUrl(state_.webBase, input.id), input.id);
            return;
        case YouTubeInput::Kind::kPlaylist:
            // For a playlist, the parsed id becomes the query, not the typed address.
            startSearch(input.id, true);
            return;
        case YouTubeInput::Kind::kSearch:
            // Only a plain search is announced beforehand; a playlist listing is said when its
            // answer arrives.
            say(TranslateUtf8("Searching"));
            startSearch(text, false);
            return;
    }
}

void YouTubeDialogFlow::startSearch(const std::string& query, bool playlist) {
    // BeginSearch gives the request, and showAll right after draws the state it leaves before the
    // worker even starts.
    YouTubeSearchRequest request = state_.BeginSearch(query, playlist);
    showAll();
    s_.tasks.run([this, request = std::move(request)](const CancelFlag& cancel) mutable {
        // The cancel flag exists only inside the task, so it is put into the request here to let
        // RunYouTubeSearch stop when the task is cancelled.
        request.cancel = cancel.get();
        // The outcome is held in a shared_ptr so that the apply closure can carry it off the
        // worker and move it into the state later.
        auto outcome = std::make_shared<YouTubeSearchOutcome>(RunYouTubeSearch(request));
        BackgroundTasks::Result result;
        result.apply = [this, outcome, playlist = request.playlist] {
            // ok is read before Apply because Apply takes the outcome by move.
            const bool ok = outcome->ok;
            // An older search's answer: a newer one is on its way or shown.
            if (!state_.Apply(std::move(*outcome))) return;
            showAll();
            if (playlist) {
                // A listing that failed still says so: the empty list tells the rest.
                say(TranslateUtf8("Playlist loaded"));
            } else if (ok && !state_.results().empty()) {
                // For example, 12 results on the list are said as "12 results".
                say(CountText("%d results", static_cast<int>(state_.results().size())));
            } else {
                say(TranslateUtf8("No results or search failed"));
            }
        };
        return result;
    });
}

void YouTubeDialogFlow::startMore(bool automatic) {
    std::optional<YouTubeSearchRequest> request = state_.BeginMore();
    // No further page, or one on its way already (it will be said when it comes).
    if (!request) return;
    say(TranslateUtf8("Loading more"));
    s_.tasks.run(
        [this, request = std::move(*request), automatic](const CancelFlag& cancel) mutable {
            request.cancel = cancel.get();
            auto outcome = std::make_shared<YouTubeSearchOutcome>(RunYouTubeSearch(request));
            BackgroundTasks::Result result;
            result.apply = [this, outcome, automatic] {
                // `before` is taken ahead of Apply, so that the new page's rows are those from
                // this index on. For example, with 20 shown and 20 arriving, added is 20 and rows
                // 20 to 39 are appended.
                const std::size_t before = state_.results().size();
                if (!state_.Apply(std::move(*outcome))) return;
                const std::size_t added = state_.results().size() - before;
                if (view_) {
                    if (added > 0) view_->appendRows(RowsOf(state_.results(), before));
                    view_->setLoadMoreEnabled(state_.HasMore());
                }
                // An automatic load that brought nothing stays silent, but one asked for by the
                // button is said even with 0.
                if (!automatic || added > 0)
                    say(CountText("%d more loaded", static_cast<int>(added)));
            };
            return result;
        });
}

void YouTubeDialogFlow::loadMore() {
    startMore(false);
}

void YouTubeDialogFlow::selectionMoved(int index, int rowCount) {
    // Only the last row starts a load: index 19 of 20 rows loads, 18 does not, and a negative
    // index never does. A load already running, or no further page, ends here.
    if (index < 0 || index + 1 != rowCount) return;
    if (state_.loadingMore() || !state_.HasMore()) return;
    startMore(true);
}

void YouTubeDialogFlow::play(int index) {
    const auto& results = state_.results();
    if (index < 0 || index >= static_cast<int>(results.size())) return;
    const YouTubeResult& result = results[static_cast<std::size_t>(index)];
    // The row's title goes with the watch URL to the play queue.
    if (s_.play) s_.play(WatchUrl(state_.webBase, result.videoId), result.title);
}

void YouTubeDialogFlow::download(int index) {
    const auto& results = state_.results();
    if (index < 0 || index >= static_cast<int>(results.size())) return;
    const YouTubeResult& result = results[static_cast<std::size_t>(index)];
    // A row without a video id cannot be saved. say returns void, so its call is returned
    // directly.
    if (result.videoId.empty()) return say(TranslateUtf8("Cannot download this item"));
    say(TranslateUtf8("Downloading"));
    // The outcome is said even when the dialog has closed meanwhile: the file is the user's.
    s_.tasks.run([this, id = result.videoId, title = result.title, webBase = state_.webBase,
                  folder = s_.downloadFolder](const CancelFlag& cancel) {
        // The folder callback runs here on the worker. With no callback the target stays empty, no
        // yt-dlp run starts, and failure is said.
        const std::filesystem::path target = folder ? folder() : std::filesystem::path();
        std::filesystem::path saved;
        if (!target.empty()) saved = DownloadToFolder(target, webBase, id, title, cancel.get());
        BackgroundTasks::Result result;
        // Only the file name is carried back to the UI thread, and an empty saved path gives an
        // empty name, which is said as a failure.
        result.apply = [this, name = saved.filename().string()] {
            if (name.empty()) return say(TranslateUtf8("Download failed"));
            say(TranslateUtf8("Downloaded: ") + name);
        };
        return result;
    });
}

}  // namespace corvellum
