// The rules the main window shows: its title, the status bar texts, the Recent Files items,
// the Open URL box's input, the documents, and the playlist a command line stands for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "i18n/translate.h"
#include "ui/logic/desktop_open.h"
#include "ui/logic/doc_files.h"
#include "ui/logic/modal_gate.h"
#include "ui/logic/recent_menu.h"
#include "ui/logic/startup_playlist.h"
#include "ui/logic/status_text.h"
#include "ui/logic/url_input.h"
#include "ui/logic/window_title.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// One row of the title table: a label printed on failure, the inputs, and the exact expected
// title.
struct TitleCase {
    const char* what;
    TitleInputs in;
    const char* expected;
};

// The expectations pin the rule: with the setting on, tag text wins unless it is a placeholder
// such as "No title" or "Nothing playing". In that case the current entry's file name, or a URL's
// last path segment, is shown. With the setting off, or with no current entry, only the program
// name is shown.
TEST(WindowTitle, FollowsTheRule) {
    const TitleCase cases[] = {
        {"tags",
         {true, false, "", true, "/m/song.mp3", "Artist - Song"},
         "Corvellum - Artist - Song"},
        {"no title tag",
         {true, false, "", true, "/m/song.mp3", "No title"},
         "Corvellum - song.mp3"},
        {"nothing playing",
         {true, false, "", true, "/m/a.ogg", "Nothing playing"},
         "Corvellum - a.ogg"},
        {"setting off", {false, false, "", true, "/m/song.mp3", "Artist - Song"}, "Corvellum"},
        {"no current entry", {true, false, "", false, "", "Artist - Song"}, "Corvellum"},
        {"video title", {true, true, "Film", true, "/v/film.mkv", ""}, "Corvellum - Film"},
        {"video without title", {true, true, "", true, "/v/film.mkv", ""}, "Corvellum - film.mkv"},
        {"video, nothing known", {true, true, "", false, "", ""}, "Corvellum"},
        {"url",
         {true, false, "", true, "http://host/live/stream", "No title"},
         "Corvellum - stream"},
        // The entry failed to open: it is current, but nothing plays.
        {"failed open",
         {true, false, "", true, "/m/broken.mp3", "Nothing playing", false},
         "Corvellum"},
        {"failed video open stays with the video rule",
         {true, true, "", true, "/v/film.mkv", "", false},
         "Corvellum - film.mkv"},
    };
    // Streaming `c.what` into the expectation names the failing row.
    for (const auto& c : cases) EXPECT_EQ(WindowTitleText(c.in), c.expected) << c.what;
}

// Placeholders are recognised after translation too, not only as English text.
TEST(WindowTitle, PlaceholdersInTheInterfaceLanguageGiveTheFileName) {
    BuildStringTable();
    SetLanguage("fr");
    TitleInputs in{true, false, "", true, "/m/chanson.mp3", TranslateUtf8("No title")};
    // Guards against a missing French string, which would let the test pass through the English
    // placeholder rule.
    ASSERT_NE(in.titleText, "No title");
    EXPECT_EQ(WindowTitleText(in), "Corvellum - chanson.mp3");
    // Restores English so later tests in the same process do not see French.
    SetLanguage("en");
}

// The gate counts nested boxes and holds deferred work until the count returns to zero.
TEST(ModalGate, WorkWaitsForTheLastBoxAndComesBackInOrder) {
    ModalGate gate;
    std::vector<int> ran;
    // True means the work ran at once; false means it was queued.
    EXPECT_TRUE(gate.runOrDefer([&] { ran.push_back(1); }));  // no box: at once
    gate.enter();
    EXPECT_FALSE(gate.runOrDefer([&] { ran.push_back(2); }));
    gate.enter();  // a box over the box
    EXPECT_FALSE(gate.runOrDefer([&] { ran.push_back(3); }));
    // Leaving an inner box hands back nothing; only the last leave returns the queue.
    EXPECT_TRUE(gate.leave().empty());  // the inner box closed, the outer one is still up
    EXPECT_TRUE(gate.busy());
    auto waiting = gate.leave();
    EXPECT_FALSE(gate.busy());
    EXPECT_EQ(ran, std::vector<int>{1});
    // leave() returns the queued work without running it (ran is still {1}), so the caller runs it
    // in queue order.
    for (auto& work : waiting) work();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // Extra leaves must not drive the count below zero or make the gate busy.
    EXPECT_TRUE(gate.leave().empty());  // an unmatched close changes nothing
    EXPECT_FALSE(gate.busy());
}

TEST(StatusText, PartsOfTheBar) {
    BuildStringTable();
    SetLanguage("en");
    StatusInputs in;
    in.position = 83;
    in.length = 3725;
    // 0.985 is expected to show as 99%, i.e. rounded, not truncated to 98%.
    in.volume = 0.985f;
    in.state = PlayState::kPlaying;
    in.bitrate = 192;
    auto texts = StatusTexts(in);
    // 83 s reads as 1:23, and 3725 s (1 h, 2 min, 5 s) gains an hours field: 1:02:05.
    EXPECT_EQ(texts[0], "1:23 / 1:02:05");
    EXPECT_EQ(texts[1], "Vol: 99%");
    EXPECT_EQ(texts[2], "Playing | 192 kbps");

    in.variableBitrate = true;
    in.recording = true;
    in.state = PlayState::kPaused;
    // Parts follow a fixed order: state, bitrate with "~" and "VBR" when variable, then REC.
    EXPECT_EQ(StatusTexts(in)[2], "Paused | ~192 kbps VBR | REC");

    // A live stream of unknown length; a stalled stream has no state word.
    in = {};
    // Resetting first keeps the VBR and recording flags from leaking into this case.
    in.length = 0;
    in.state = PlayState::kStalled;
    // Volume above 1.0 is shown as is, e.g. 2.5 gives 250%, not capped at 100%.
    in.volume = 2.5f;
    texts = StatusTexts(in);
    EXPECT_EQ(texts[0], "--:-- / --:--");
    EXPECT_EQ(texts[1], "Vol: 250%");
    EXPECT_EQ(texts[2], "");

    // Video: the engine's state and "Video", no bitrate or recording mark.
    in = {};
    // Expects "Stopped | Video" from the default state, with bitrate and recording ignored even
    // though they are set.
    in.video = true;
    in.videoActive = true;
    in.bitrate = 128;
    in.recording = true;
    EXPECT_EQ(StatusTexts(in)[2], "Stopped | Video");
}

TEST(StatusText, WindowFocusNameFollowsTheState) {
    BuildStringTable();
    SetLanguage("en");
    StatusInputs in;
    // With no title, only the state word is given.
    EXPECT_EQ(WindowFocusName(in, ""), "Stopped");
    in.state = PlayState::kPlaying;
    in.position = 83;
    in.length = 240;
    // A known length gives "position of length": 83 s and 240 s read as 1:23 and 4:00.
    EXPECT_EQ(WindowFocusName(in, "Title"), "Playing: Title, 1:23 of 4:00");
    in.state = PlayState::kPaused;
    EXPECT_EQ(WindowFocusName(in, "Title"), "Paused: Title, 1:23 of 4:00");
    // A live stream: no length to tell; a stalled one reads as stopped.
    in.length = 0;
    in.state = PlayState::kStalled;
    // With length 0 the time part is dropped entirely, and kStalled reads as "Stopped".
    EXPECT_EQ(WindowFocusName(in, "Radio"), "Stopped: Radio");
    SetLanguage("fr");
    in.state = PlayState::kPlaying;
    in.length = 240;
    const std::string french = WindowFocusName(in, "Titre");
    // English is restored before the checks so a failure cannot leave French set for later tests.
    SetLanguage("en");
    EXPECT_EQ(french.find("Playing"), std::string::npos);
    EXPECT_NE(french.find("1:23 sur 4:00"), std::string::npos);
}

TEST(StatusText, FrenchWords) {
    BuildStringTable();
    SetLanguage("fr");
    StatusInputs in;
    in.state = PlayState::kPaused;
    const auto texts = StatusTexts(in);
    SetLanguage("en");
    EXPECT_NE(texts[2], "Paused");
    // A default volume is expected to read 100%; only the last six characters are compared, since
    // the word before the colon is translated.
    EXPECT_EQ(texts[1].substr(texts[1].size() - 6), ": 100%");
}

TEST(RecentMenu, NumbersOneToNineThenZero) {
    // An empty list still yields one item, with id 0 and the label "(Empty)".
    EXPECT_EQ(RecentMenuItems({}).size(), 1u);
    EXPECT_EQ(RecentMenuItems({})[0].id, 0);
    EXPECT_EQ(RecentMenuItems({})[0].label, "(Empty)");

    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i)
        files.push_back("/music/dir" + std::to_string(i) + "/f" + std::to_string(i) + ".mp3");
    const auto items = RecentMenuItems(files);
    ASSERT_EQ(items.size(), 10u);
    // Ids are 6000 plus the position. Labels use only the file name after the mnemonic digit: 1 to
    // 9, then 0 for the tenth.
    EXPECT_EQ(items[0].id, 6000);
    EXPECT_EQ(items[0].label, "&1 f0.mp3");
    EXPECT_EQ(items[8].label, "&9 f8.mp3");
    EXPECT_EQ(items[9].id, 6009);
    EXPECT_EQ(items[9].label, "&0 f9.mp3");
}

TEST(UrlInput, ClipboardPrefillAndLimit) {
    // The scheme check ignores letter case and keeps the text unchanged.
    EXPECT_EQ(UrlFromClipboard("HTTPS://radio.example/live").value_or(""),
              "HTTPS://radio.example/live");
    EXPECT_EQ(UrlFromClipboard("http://x").value_or(""), "http://x");
    EXPECT_FALSE(UrlFromClipboard("ftp://x"));
    // Leading whitespace is refused rather than trimmed, and "http:/" is too short to count as an
    // address.
    EXPECT_FALSE(UrlFromClipboard(" http://x"));
    EXPECT_FALSE(UrlFromClipboard("http:/"));

    // The limit counts UTF-16 units: a character outside the BMP takes two.
    const std::string longText = "http://" + std::string(3000, 'a');
    // 3007 ASCII characters are cut to exactly kMaxUrlUnits.
    EXPECT_EQ(TakeUrlInput(longText).size(), kMaxUrlUnits);
    // Builds exactly 2046 ASCII bytes, each one UTF-16 unit.
    std::string astral = "http://";
    while (astral.size() < 2046) astral += "a";
    astral.resize(2046);
    astral += "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5";  // two notes, four units
    // The first note brings the count to 2048 units and is kept. The second would make 2050 and is
    // dropped whole, so no lone half of a surrogate pair is kept.
    EXPECT_EQ(TakeUrlInput(astral), astral.substr(0, 2046 + 4));
}

TEST(DocFiles, ManualFollowsTheLanguage) {
    EXPECT_EQ(ManualFile("/opt/c", "fr"), fs::path("/opt/c/docs/manual_fr.html"));
    EXPECT_EQ(ManualFile("/opt/c", "en"), fs::path("/opt/c/docs/manual_en.html"));
    // A language with no manual of its own falls back to the English manual.
    EXPECT_EQ(ManualFile("/opt/c", "de"), fs::path("/opt/c/docs/manual_en.html"));
    EXPECT_EQ(ReadmeFile("/opt/c"), fs::path("/opt/c/docs/readme.txt"));
}

// Each test gets its own temporary folder, named from the run's random seed and the test name so
// different tests and runs do not share files.
class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("corvellum_ui_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes text to a file in the folder and returns its full path as a string.
    std::string write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the path is used.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(ScratchFolder, OpenerGetsThePathAsOneArgument) {
    // A file name a shell would split and expand must arrive intact.
    const std::string doc = write("my manual; $(rm -rf x).html", "<p>hi</p>");
    const std::string record = (dir_ / "opened.txt").string();
    const std::string opener =
        write("opener.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record + "'\n");
    // owner_all replaces the permissions so the script is executable by its owner.
    fs::permissions(opener, fs::perms::owner_all);
    ASSERT_TRUE(OpenWithDesktop(doc, opener));
    std::string seen;
    // Polls for up to 100 × 20 ms = 2 s; the test does not assume the opener has finished when
    // OpenWithDesktop returns.
    for (int i = 0; i < 100 && seen.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record);
        std::getline(in, seen);
    }
    // "1|" proves exactly one argument arrived, byte for byte equal to the path.
    EXPECT_EQ(seen, "1|" + doc);

    // A missing document is refused, and so is an opener program that does not exist.
    EXPECT_FALSE(OpenWithDesktop(dir_ / "missing.html", opener));
    EXPECT_FALSE(OpenWithDesktop(doc, (dir_ / "no-such-opener").string()));
}

TEST_F(ScratchFolder, CommandLinePlaylist) {
    const std::string a = write("a.mp3", "x");
    const std::string b = write("b.wav", "x");
    // The list names b before a, so its order, not the file names, must decide the expanded order.
    const std::string list = write("list.m3u", "#EXTM3U\n" + b + "\n" + a + "\n");
    fs::create_directories(dir_ / "album");
    std::ofstream(dir_ / "album" / "2.flac") << "x";
    std::ofstream(dir_ / "album" / "1.flac") << "x";
    std::ofstream(dir_ / "album" / "notes.txt") << "x";

    // Expected: files kept as given, the missing path dropped, the list expanded in its own order
    // (which repeats a), and the folder expanded to its audio files sorted by name, without
    // notes.txt.
    const auto entries =
        EntriesForPaths({a, (dir_ / "missing.mp3").string(), list, (dir_ / "album").string()});
    const std::vector<std::string> expected{a, b, a, (dir_ / "album" / "1.flac").string(),
                                            (dir_ / "album" / "2.flac").string()};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(EntriesForPaths({(dir_ / "missing.mp3").string()}).empty());
    // Addresses are taken as they are, even alone with LoadFolder on.
    const std::string station = "http://127.0.0.1:8000/live.mp3";
    // A URL needs no file on disk and keeps its place among the other entries.
    EXPECT_EQ(EntriesForPaths({station, a}), (std::vector<std::string>{station, a}));
    EXPECT_EQ(StartEntriesForPaths({station}, true).entries, std::vector<std::string>{station});
}

TEST_F(ScratchFolder, StartEntriesBecomeTheFolderOnlyForOneEntryWithLoadFolder) {
    fs::create_directories(dir_ / "album");
    const std::string one = (dir_ / "album" / "1.flac").string();
    const std::string two = (dir_ / "album" / "2.flac").string();
    std::ofstream(one) << "x";
    std::ofstream(two) << "x";
    fs::create_directories(dir_ / "single");
    const std::string single = write("single/only.mp3", "x");

    // A lone file with LoadFolder on becomes its whole folder, with startIndex pointing at that
    // file rather than at the first.
    FolderExpansion start = StartEntriesForPaths({two}, true);
    ASSERT_EQ(start.entries.size(), 2u);
    EXPECT_EQ(start.entries[start.startIndex], two);
    start = StartEntriesForPaths({two}, false);
    EXPECT_EQ(start.entries, std::vector<std::string>{two});
    // Two entries (here from one folder) stay as they are, sorted, starting at the first.
    start = StartEntriesForPaths({(dir_ / "album").string()}, true);
    EXPECT_EQ(start.entries, (std::vector<std::string>{one, two}));
    EXPECT_EQ(start.startIndex, 0);
    // A file alone in its folder stays a single entry.
    EXPECT_EQ(StartEntriesForPaths({single}, true).entries, std::vector<std::string>{single});
    // A missing lone path gives nothing, not an empty folder listing.
    EXPECT_TRUE(StartEntriesForPaths({(dir_ / "missing.mp3").string()}, true).entries.empty());

    // A cancelled control gives up before reading anything.
    std::atomic<bool> cancel{true};
    std::atomic<std::size_t> found{0};
    EXPECT_TRUE(
        StartEntriesForPaths({(dir_ / "album").string()}, true, ScanControl(&cancel, &found))
            .entries.empty());
}

}  // namespace
}  // namespace corvellum
