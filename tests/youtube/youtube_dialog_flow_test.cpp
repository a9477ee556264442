// The YouTube dialog without its window: what typed or pasted text asks for, the rows, the
// searches and pages run on workers and applied on the UI thread (late and doubled pages
// dropped), what is said when, playing a row and saving one. yt-dlp is a fake that prints
// numbered results up to a limit and writes a file for a download.
#include "youtube/youtube_dialog_flow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "support/queue_dispatcher.h"
#include "support/temp_dir.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using Kind = YouTubeInput::Kind;

TEST(YouTubeDialogInputTest, AddressesListOrPlayAndEverythingElseIsSearched) {
    struct Case {
        const char* text;
        Kind kind;
        const char* id;
    };
    const Case cases[] = {
        {"lo-fi beats", Kind::kSearch, ""},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", Kind::kVideo, "dQw4w9WgXcQ"},
        {"  https://youtu.be/dQw4w9WgXcQ?t=42", Kind::kVideo, "dQw4w9WgXcQ"},
        // "list=" wins over "v=".
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLabc_-1", Kind::kPlaylist, "PLabc_-1"},
        {"youtube.com/playlist?list=PLxyz", Kind::kPlaylist, "PLxyz"},
        // A channel is searched by its whole text, as is an address without an id.
        {"https://www.youtube.com/@SomeChannel/videos", Kind::kSearch, ""},
        {"https://www.youtube.com/", Kind::kSearch, ""},
        // Not an address: "v=" alone, or the domain inside a text too short to be one.
        {"tell me v=abc about it", Kind::kSearch, ""},
        {"youtu.b", Kind::kSearch, ""},
        // An id that could leave the download folder is not played.
        {"https://www.youtube.com/watch?v=../../x", Kind::kSearch, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const YouTubeInput input = ClassifyYouTubeInput(c.text);
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(input.id, c.id);
    }
}

TEST(YouTubeDialogInputTest, RowsAddChannelAndDurationOnlyWhenThere) {
    EXPECT_EQ(YouTubeResultRow({"id1", "Café", "Chan", "3:32"}), "Café - Chan [3:32]");
    EXPECT_EQ(YouTubeResultRow({"id1", "Café", "", "3:32"}), "Café [3:32]");
    EXPECT_EQ(YouTubeResultRow({"id1", "Café", "Chan", ""}), "Café - Chan");
    EXPECT_EQ(YouTubeResultRow({"id1", "Café", "", ""}), "Café");
}

class RecordingView : public YouTubeResultsView {
  public:
    void showRows(const std::vector<std::string>& rows) override {
        this->rows = rows;
        ++replaced;
    }
    void appendRows(const std::vector<std::string>& rows) override {
        this->rows.insert(this->rows.end(), rows.begin(), rows.end());
        appended.push_back(rows.size());
    }
    void setLoadMoreEnabled(bool enabled) override { loadMore = enabled; }

    std::vector<std::string> rows;
    int replaced = 0;
    std::vector<std::size_t> appended;
    bool loadMore = false;
};

class Speech : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override {
        std::lock_guard lock(mutex_);
        said_.emplace_back(text);
    }
    std::vector<std::string> said() {
        std::lock_guard lock(mutex_);
        return said_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        said_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> said_;
};

using Lines = std::vector<std::string>;

class YouTubeDialogFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path fake = dir_ / "yt-dlp";
        // Search: up to `limit` results "vidNNN" of the query's first word. Playlist: three
        // entries. Download: writes the file unless the title says "broken".
        test::WriteFile(
            fake,
            "#!/bin/sh\n"
            "dir=$(dirname \"$0\")\n"
            "printf '%s\\n' \"$*\" >> \"$dir/calls\"\n"
            "n=0; word=x; out=\n"
            "while [ $# -gt 0 ]; do case \"$1\" in\n"
            "  ytsearch*) s=${1#ytsearch}; n=${s%%:*}; q=${s#*:}; word=${q%% *} ;;\n"
            "  *playlist?list=*) i=0; while [ $i -lt 3 ]; do\n"
            "      printf '{\"id\": \"pl%d\", \"title\": \"Track %d\", \"duration\": 61}\\n' $i "
            "$i\n"
            "      i=$((i+1)); done; exit 0 ;;\n"
            "  -o) out=$2; shift ;;\n"
            "esac; shift; done\n"
            "if [ -n \"$out\" ]; then\n"
            "  case \"$out\" in *broken*) exit 1 ;; esac\n"
            "  printf audio > \"$(printf '%s' \"$out\" | sed 's/%(ext)s/m4a/')\"; exit 0\n"
            "fi\n"
            "limit=$(cat \"$dir/limit\")\n"
            "[ \"$n\" -gt \"$limit\" ] && n=$limit\n"
            "i=0\n"
            "while [ $i -lt $n ]; do\n"
            "  printf '{\"id\": \"%s%03d\", \"title\": \"%s %d\", \"channel\": \"Chan\", "
            "\"duration\": 212}\\n' $word $i $word $i\n"
            "  i=$((i+1))\n"
            "done\n");
        chmod(fake.c_str(), 0755);
        SetYtdlpPath(fake.string());
        SetLimit(0);
        fs::create_directories(downloads_);
        state_.webBase = "http://127.0.0.1:9";
        flow_.attach(&view_);
    }
    void TearDown() override {
        tasks_.shutDown();
        SetYtdlpPath("");
    }

    void SetLimit(int limit) { test::WriteFile(dir_ / "limit", std::to_string(limit) + "\n"); }
    std::string Calls() { return test::ReadFile(dir_ / "calls"); }
    // Waits for the next worker result and applies it, as the UI thread does.
    void Finish() {
        ASSERT_TRUE(dispatcher_.waitForTask());
        dispatcher_.runPending();
    }

    test::TempDir dir_;
    fs::path downloads_ = dir_ / "Downloads";
    test::QueueDispatcher dispatcher_;
    Speech speech_;
    RecordingView view_;
    YouTubeSearchState state_;
    std::vector<std::pair<std::string, std::string>> played_;
    BackgroundTasks tasks_{&dispatcher_};
    YouTubeDialogFlow flow_{
        state_, YouTubeDialogServices{speech_, tasks_,
                                      [this](const std::string& url, const std::string& title) {
                                          played_.emplace_back(url, title);
                                      },
                                      [this] { return downloads_; }}};
};

TEST_F(YouTubeDialogFlowTest, SearchSaysSearchingAtOnceThenTheCount) {
    SetLimit(120);
    flow_.submit("many things");
    // Said before the worker's answer is applied.
    EXPECT_EQ(speech_.said(), Lines{"Searching"});
    Finish();
    EXPECT_EQ(speech_.said(), (Lines{"Searching", "50 results"}));
    ASSERT_EQ(view_.rows.size(), 50u);
    EXPECT_EQ(view_.rows[7], "many 7 - Chan [3:32]");
    EXPECT_TRUE(view_.loadMore);

    // A search that finds nothing.
    speech_.clear();
    SetLimit(0);
    flow_.submit("nothing");
    Finish();
    EXPECT_EQ(speech_.said(), (Lines{"Searching", "No results or search failed"}));
    EXPECT_TRUE(view_.rows.empty());
    EXPECT_FALSE(view_.loadMore);
    // Blank text does nothing.
    flow_.submit("  \t");
    EXPECT_EQ(speech_.said().size(), 2u);
}

TEST_F(YouTubeDialogFlowTest, LastRowLoadsOnePageAndAMoveBackDuringItStartsNoOther) {
    SetLimit(120);
    flow_.submit("many");
    Finish();
    speech_.clear();
    const int replaced = view_.replaced;
    flow_.selectionMoved(48, 50);
    EXPECT_TRUE(speech_.said().empty());
    flow_.selectionMoved(49, 50);
    EXPECT_EQ(speech_.said(), Lines{"Loading more"});
    // Away and back, and the button, while the page is on its way: no second request.
    flow_.selectionMoved(48, 50);
    flow_.selectionMoved(49, 50);
    flow_.loadMore();
    EXPECT_EQ(speech_.said(), Lines{"Loading more"});
    Finish();
    EXPECT_EQ(speech_.said(), (Lines{"Loading more", "50 more loaded"}));
    // Appended after the rows shown, which were not rebuilt (the selection stays).
    EXPECT_EQ(view_.replaced, replaced);
    EXPECT_EQ(view_.appended, std::vector<std::size_t>{50});
    ASSERT_EQ(view_.rows.size(), 100u);
    EXPECT_EQ(view_.rows[50], "many 50 - Chan [3:32]");
    EXPECT_EQ(tasks_.running(), 0);
    EXPECT_EQ(dispatcher_.runPending(), 0);
    EXPECT_NE(Calls().find("ytsearch100:many"), std::string::npos);
}

TEST_F(YouTubeDialogFlowTest, APageThatBringsNothingIsSaidByTheButtonOnly) {
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        SetLimit(50);
        flow_.submit("fifty");
        Finish();
        speech_.clear();
        automatic ? flow_.selectionMoved(49, 50) : flow_.loadMore();
        Finish();
        const Lines expected =
            automatic ? Lines{"Loading more"} : Lines{"Loading more", "0 more loaded"};
        EXPECT_EQ(speech_.said(), expected);
        EXPECT_EQ(view_.rows.size(), 50u);
        // Nothing new ends the paging.
        EXPECT_FALSE(view_.loadMore);
        flow_.selectionMoved(49, 50);
        flow_.loadMore();
        EXPECT_EQ(dispatcher_.waitForTask(std::chrono::milliseconds(200)), false);
    }
}

TEST_F(YouTubeDialogFlowTest, ANewSearchDropsThePageOfTheOldOne) {
    SetLimit(120);
    flow_.submit("old");
    Finish();
    flow_.selectionMoved(49, 50);
    flow_.submit("new");
    // Both answers arrive; only the new search's rows stay.
    for (int applied = 0; applied < 2;) {
        ASSERT_TRUE(dispatcher_.waitForTask());
        applied += dispatcher_.runPending();
    }
    ASSERT_EQ(view_.rows.size(), 50u);
    for (const std::string& row : view_.rows) ASSERT_EQ(row.rfind("new ", 0), 0u) << row;
    EXPECT_EQ(speech_.said().back(), "50 results");
    EXPECT_TRUE(view_.appended.empty());
    // The new search pages on from its own rows.
    flow_.selectionMoved(49, 50);
    Finish();
    EXPECT_EQ(view_.rows.size(), 100u);
    EXPECT_EQ(view_.rows[99], "new 99 - Chan [3:32]");
}

TEST_F(YouTubeDialogFlowTest, PastedAddressesListAPlaylistOrPlayAVideo) {
    flow_.submit("https://www.youtube.com/playlist?list=PLabc");
    Finish();
    EXPECT_EQ(speech_.said(), Lines{"Playlist loaded"});
    EXPECT_EQ(view_.rows, (Lines{"Track 0 [1:01]", "Track 1 [1:01]", "Track 2 [1:01]"}));
    EXPECT_FALSE(view_.loadMore);
    flow_.selectionMoved(2, 3);
    flow_.loadMore();
    EXPECT_EQ(speech_.said(), Lines{"Playlist loaded"});
    flow_.play(1);
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_[0], std::make_pair(WatchUrl(state_.webBase, "pl1"), std::string("Track 1")));

    // A watch address plays at once with nothing searched or said here; the list empties.
    const std::string calls = Calls();
    speech_.clear();
    flow_.submit("https://youtu.be/dQw4w9WgXcQ?t=5");
    ASSERT_EQ(played_.size(), 2u);
    EXPECT_EQ(played_[1].first, WatchUrl(state_.webBase, "dQw4w9WgXcQ"));
    EXPECT_TRUE(view_.rows.empty());
    EXPECT_TRUE(speech_.said().empty());
    EXPECT_EQ(Calls(), calls);
    EXPECT_FALSE(dispatcher_.waitForTask(std::chrono::milliseconds(200)));
}

TEST_F(YouTubeDialogFlowTest, PlayAndDownloadTakeTheRowAndIgnoreNoRow) {
    SetLimit(3);
    flow_.submit("song");
    Finish();
    speech_.clear();
    for (int bad : {-1, 3}) {
        flow_.play(bad);
        flow_.download(bad);
    }
    EXPECT_TRUE(played_.empty());
    EXPECT_TRUE(speech_.said().empty());

    flow_.play(2);
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_[0].first, "http://127.0.0.1:9/watch?v=song002");
    EXPECT_EQ(played_[0].second, "song 2");

    flow_.download(1);
    EXPECT_EQ(speech_.said(), Lines{"Downloading"});
    Finish();
    EXPECT_EQ(speech_.said(), (Lines{"Downloading", "Downloaded: song 1.m4a"}));
    EXPECT_EQ(test::ReadFile(downloads_ / "song 1.m4a"), "audio");
    // The dialog closed meanwhile: the outcome is still said.
    SetLimit(1);
    flow_.submit("broken");
    Finish();
    speech_.clear();
    flow_.download(0);
    flow_.detach();
    Finish();
    EXPECT_EQ(speech_.said(), (Lines{"Downloading", "Download failed"}));
}

TEST_F(YouTubeDialogFlowTest, ReopeningEmptiesTheResultsAndLateAnswersAreDropped) {
    SetLimit(120);
    flow_.submit("many");
    Finish();
    flow_.selectionMoved(49, 50);
    // Closed and opened again while the page is on its way.
    flow_.detach();
    RecordingView again;
    flow_.attach(&again);
    EXPECT_TRUE(again.rows.empty());
    EXPECT_FALSE(again.loadMore);
    Finish();
    EXPECT_TRUE(again.rows.empty());
    EXPECT_TRUE(flow_.state().results().empty());
    EXPECT_FALSE(flow_.state().loadingMore());
    EXPECT_EQ(state_.webBase, "http://127.0.0.1:9");
}

}  // namespace
}  // namespace corvellum
