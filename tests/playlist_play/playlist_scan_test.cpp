// Add Folder, Paste and Open through the scan worker: the playlist changes only when the result
// comes back on the UI thread, Add Folder pressed again tells the progress, and the counts are
// spoken with their thousands grouped.
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/playlist_play_commands.h"
#include "playback/scan_feedback.h"
#include "playlist_play_fixture.h"

namespace corvellum::test {
namespace {

using Entries = std::vector<std::string>;

TEST(ScanFeedback, CountsAreGroupedAsEachLanguageWritesThem) {
    BuildStringTable();
    struct Case {
        const char* language;
        std::size_t count;
        const char* loaded;
        const char* progress;
    };
    const Case cases[] = {
        {"en", 1, "1 file loaded", "Scanning: 1 files found"},
        {"en", 999, "999 files loaded", "Scanning: 999 files found"},
        {"en", 2431, "2,431 files loaded", "Scanning: 2,431 files found"},
        {"en", 1000000, "1,000,000 files loaded", "Scanning: 1,000,000 files found"},
        {"fr", 1, "1 fichier chargé", "Analyse : 1 fichiers trouvés"},
        {"fr", 999, "999 fichiers chargés", "Analyse : 999 fichiers trouvés"},
        {"fr", 2431, "2 431 fichiers chargés", "Analyse : 2 431 fichiers trouvés"},
        {"fr", 1000000, "1 000 000 fichiers chargés", "Analyse : 1 000 000 fichiers trouvés"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.count));
        SetLanguage(c.language);
        EXPECT_EQ(FilesLoadedText(c.count), c.loaded);
        EXPECT_EQ(ScanProgressText(c.count), c.progress);
    }
    SetLanguage("fr");
    EXPECT_EQ(Translate("Scanning folder..."), "Analyse du dossier...");
    SetLanguage("en");
}

class PlaylistScanTest : public PlaylistPlayTest {
  protected:
    // Runs what the worker hands back, as the UI thread would.
    void TakeResult() {
        ASSERT_TRUE(dispatcher_.waitForTask(std::chrono::seconds(10)));
        // Opening entries posts engine events too; run until the scan result is in.
        while (scans_.busy() && dispatcher_.waitForTask(std::chrono::seconds(10))) {
            dispatcher_.runPending();
        }
        dispatcher_.runPending();
        // An open on a worker finishes with tasks of its own.
        for (int i = 0;
             i < 20 && started_.empty() && dispatcher_.waitForTask(std::chrono::milliseconds(200));
             ++i) {
            dispatcher_.runPending();
        }
    }

    FolderScanJob scans_{&dispatcher_};
};

TEST_F(PlaylistScanTest, AddFolderAppliesTheResultLaterAndTellsProgressWhenPressedAgain) {
    StartOutput();
    SetPlaylist({"/old/entry.mp3"});
    std::filesystem::create_directories(dir_ / "lib" / "sub");
    const std::string root = (dir_ / "lib").string();
    WriteTone("lib/b.wav", 1.0);
    WriteTone("lib/sub/a.wav", 1.0);
    WriteTone("lib/a.wav", 1.0);
    ui_.folder = root;

    PlaylistAddFolder(*player_, &scans_);
    EXPECT_EQ(ctx_.playlist.entries, Entries{"/old/entry.mp3"})
        << "nothing changes before the result";

    // Pressed again while the result has not been taken: no second picker, the count so far.
    ASSERT_TRUE(dispatcher_.waitForTask(std::chrono::seconds(10)));
    PlaylistAddFolder(*player_, &scans_);
    EXPECT_EQ(ui_.folderTitles.size(), 1u);
    EXPECT_EQ(announcer_.last(), "Scanning: 3 files found");

    TakeResult();
    EXPECT_EQ(ctx_.playlist.entries,
              (Entries{root + "/a.wav", root + "/b.wav", root + "/sub/a.wav"}));
    EXPECT_EQ(started_, std::vector<int>{0});
    EXPECT_EQ(announcer_.last(), "3 files loaded");

    // Nothing found: said so, the playlist stays.
    std::filesystem::create_directories(dir_ / "empty");
    ui_.folder = (dir_ / "empty").string();
    PlaylistAddFolder(*player_, &scans_);
    TakeResult();
    EXPECT_EQ(announcer_.last(), "No audio files found");
    EXPECT_EQ(ctx_.playlist.size(), 3);
}

TEST_F(PlaylistScanTest, PasteOfAFolderGoesThroughTheWorkerAndUrlsAreTakenAtOnce) {
    StartOutput();
    std::filesystem::create_directories(dir_ / "copied");
    const std::string song = WriteTone("copied/song.wav", 1.0);
    ui_.clipboardFileList = {(dir_ / "copied").string()};

    PlaylistPaste(*player_, &scans_);
    EXPECT_TRUE(ctx_.playlist.entries.empty());
    TakeResult();
    EXPECT_EQ(ctx_.playlist.entries, Entries{song});
    EXPECT_EQ(announcer_.last(), "Pasted 1 item");

    // URLs alone need no disk: taken at once, and a scan still running is dropped.
    ui_.clipboardFileList.clear();
    ui_.clipboard = "http://127.0.0.1:9/a\nhttp://127.0.0.1:9/b";
    ui_.folder = (dir_ / "copied").string();
    PlaylistAddFolder(*player_, &scans_);
    PlaylistPaste(*player_, &scans_);
    EXPECT_EQ(ctx_.playlist.entries, (Entries{"http://127.0.0.1:9/a", "http://127.0.0.1:9/b"}));
    EXPECT_FALSE(scans_.busy());
    scans_.shutdown();
    dispatcher_.runPending();
    EXPECT_EQ(ctx_.playlist.entries[0], "http://127.0.0.1:9/a");
    EXPECT_EQ(announcer_.last(), "2 items pasted");
}

TEST_F(PlaylistScanTest, OpenFilesExpandsToTheFolderOnTheWorker) {
    StartOutput();
    ctx_.settings.playback.loadFolder = true;
    const Entries tones = Tones(3, "t");
    ui_.openFiles = {tones[2]};

    PlaylistOpenFiles(*player_, &scans_);
    EXPECT_TRUE(ctx_.playlist.entries.empty());
    TakeResult();
    EXPECT_EQ(ctx_.playlist.size(), 3);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(ctx_.playlist.entries[started_[0]], tones[2]);
}

}  // namespace
}  // namespace corvellum::test
