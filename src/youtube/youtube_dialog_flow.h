// What the YouTube dialog does, without its window: a typed search or a pasted address, the
// result rows, further pages (by the button or on reaching the last row), playing a row and
// saving one into the Downloads folder. Searches and downloads run on workers; their outcomes
// come back on the UI thread, where an outcome of an older search is dropped. The flow outlives
// the window (the results stay for the next opening), so the window attaches itself as the view.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/announcer.h"
#include "common/background_tasks.h"
#include "youtube/youtube_search.h"

namespace corvellum {

// "TITLE - CHANNEL [DURATION]", each addition only when it is there.
std::string YouTubeResultRow(const YouTubeResult& result);

// What the text typed or pasted into the search field asks for.
struct YouTubeInput {
    enum class Kind { kSearch, kPlaylist, kVideo };
    Kind kind = Kind::kSearch;
    std::string id;  // the playlist or video id; empty for a search
};
// An address (one naming youtube.com or youtu.be) of a playlist lists it, of a video plays it;
// a channel address, an address that cannot be read and any other text are searched as typed.
YouTubeInput ClassifyYouTubeInput(std::string_view text);

// The window's side: the flow tells it what to show.
class YouTubeResultsView {
  public:
    virtual ~YouTubeResultsView() = default;
    // Replaces every row (a new search or listing); no row is selected.
    virtual void showRows(const std::vector<std::string>& rows) = 0;
    // Adds rows after the shown ones (a further page); the selection stays where it is.
    virtual void appendRows(const std::vector<std::string>& rows) = 0;
    virtual void setLoadMoreEnabled(bool enabled) = 0;
};

struct YouTubeDialogServices {
    Announcer& announcer;
    // Runs the searches and downloads; its results come back on the UI thread.
    BackgroundTasks& tasks;
    // Replaces the play queue with the watch URL and plays it; the title is the row's.
    std::function<void(const std::string& url, const std::string& title)> play;
    // Where "Download" saves; asked on the worker (it creates the folder).
    std::function<std::filesystem::path()> downloadFolder;
};

class YouTubeDialogFlow {
  public:
    // The state's apiBase, apiKey and webBase say where requests go.
    YouTubeDialogFlow(YouTubeSearchState& state, YouTubeDialogServices services);

    // The dialog opening: empties the results. The view may be null (the dialog closed); it
    // must stay valid until it is replaced.
    void attach(YouTubeResultsView* view);
    void detach() { view_ = nullptr; }

    // Enter in the search field or the Search button.
    void submit(std::string_view text);
    // The Load More button: the next page, said also when it brought nothing.
    void loadMore();
    // The selection moved to `index` of `rowCount` rows: on the last row the next page loads
    // by itself (once at a time), said only when it brought something.
    void selectionMoved(int index, int rowCount);
    // Enter or a double click on a row.
    void play(int index);
    // The Download button, for the selected row.
    void download(int index);

    const YouTubeSearchState& state() const { return state_; }

  private:
    void say(const std::string& text);
    void startSearch(const std::string& query, bool playlist);
    void startMore(bool automatic);
    void showAll();

    YouTubeSearchState& state_;
    YouTubeDialogServices s_;
    YouTubeResultsView* view_ = nullptr;
};

}  // namespace corvellum
