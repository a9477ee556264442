// The yt-dlp runner against a fake yt-dlp script that records its arguments and prints what the
// test asks: output read whole and in order, bad UTF-8, a child that never ends, a missing
// program; the places it is looked for, the argument rows and the text hygiene.
#include "youtube/ytdlp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "common/log.h"
#include "common/utf.h"
#include "i18n/translate.h"
#include "platform/child_process.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The script gets a sh shebang and mode 0755 so it can be run directly. Its parent folders are
// created first.
void WriteScript(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    test::WriteFile(file, "#!/bin/sh\n" + body);
    chmod(file.c_str(), 0755);
}

// Gone, or a zombie waiting for a parent that is not us.
bool ProcessGone(pid_t pid) {
    // The process is polled every 20 ms for up to five seconds.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        // An empty read of /proc/<pid>/stat is taken to mean the process has gone.
        const std::string stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty()) return true;
        // The state letter comes two characters after the last ')'. The command name is enclosed
        // in parentheses and may itself contain ')'.
        const auto close = stat.rfind(')');
        if (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z') {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class YtdlpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The string table is built once per test binary through a function-local static; each
        // test still selects English.
        static const bool built = [] {
            BuildStringTable();
            return true;
        }();
        (void)built;
        // English is set so the report texts in the help test can be compared word for word.
        SetLanguage("en");
        fake_ = dir_ / "bin/yt-dlp";
        // Records its arguments one per line, then acts on the first one after our own.
        WriteScript(fake_,
                    "dir=$(dirname \"$0\")\n"
                    "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                    "[ \"$1\" = --version ] && printf '2024.12.06\\r\\n'\n"
                    "case \"$2\" in\n"
                    "  big) head -c 100000 /dev/zero | tr '\\000' 'a'; echo END ;;\n"
                    "  mixed) echo out1; echo err1 >&2; echo out2; echo err2 >&2 ;;\n"
                    "  badutf8) printf 'ok \\377\\376 end\\n' ;;\n"
                    "  fds) readlink /proc/$$/fd/0; [ -e /proc/$$/fd/$3 ] && echo leaked;"
                    " echo checked ;;\n"
                    "esac\n");
        SetYtdlpPath(fake_.string());
    }
    void TearDown() override { SetYtdlpPath(""); }
    std::string args() { return test::ReadFile(dir_ / "bin/args"); }

    test::TempDir dir_;
    fs::path fake_;
};

TEST_F(YtdlpTest, OutputComesBackWholeInOrderAndCleaned) {
    // 100000 bytes come back complete, which shows a large output is not cut short.
    const std::string big = RunYtdlp({"big"}, YtdlpRunKind::kSearch);
    EXPECT_EQ(big, std::string(100000, 'a') + "END\n");
    // Standard error is merged with standard output in the order the lines were written.
    EXPECT_EQ(RunYtdlp({"mixed"}, YtdlpRunKind::kSearch), "out1\nerr1\nout2\nerr2\n");
    // Each of the two invalid bytes becomes its own three-byte replacement sequence, and the text
    // around them is kept.
    EXPECT_EQ(RunYtdlp({"badutf8"}, YtdlpRunKind::kSearch), "ok \xEF\xBF\xBD\xEF\xBF\xBD end\n");
}

TEST_F(YtdlpTest, ArgumentsArriveAsGivenAfterIgnoreConfig) {
    // The & and the double quotes are stripped. $(...), backticks and ; are recorded unexpanded,
    // which shows no shell ran them.
    RunYtdlp(YtdlpSearchArgs(20, "rock & \"roll\" 100%; $(rm -rf ~) `x`"), YtdlpRunKind::kSearch);
    EXPECT_EQ(args(),
              "--ignore-config\n--flat-playlist\n--dump-json\n"
              "ytsearch20:rock  roll 100; $(rm -rf ~) `x`\n");
}

TEST_F(YtdlpTest, TheChildGetsNullInputAndNoneOfOurDescriptors) {
    // Opened without close-on-exec, as a careless library might.
    const int fd = open(fake_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 3);
    const std::string out = RunYtdlp({"fds", std::to_string(fd)}, YtdlpRunKind::kSearch);
    close(fd);
    // The child's input reads as /dev/null, and the descriptor number given to the script does not
    // exist in it, so only "checked" follows.
    EXPECT_EQ(out, "/dev/null\nchecked\n");
}

TEST_F(YtdlpTest, AMissingProgramGivesNothing) {
    SetYtdlpPath((dir_ / "nowhere/yt-dlp").string());
    EXPECT_FALSE(IsYtdlpAvailable());
    EXPECT_EQ(RunYtdlp({"mixed"}, YtdlpRunKind::kSearch), "");
    // Present but not a program: it cannot start, and nothing is left behind.
    const fs::path plain = dir_ / "plain/yt-dlp";
    fs::create_directories(plain.parent_path());
    test::WriteFile(plain, "not a program");
    // RunChild is called directly to see the started flag, which RunYtdlp's string result cannot
    // show.
    const ChildRun run = RunChild({plain.string()});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.output, "");
    SetYtdlpPath("");
    EXPECT_FALSE(IsYtdlpAvailable());
}

TEST(ChildProcessTest, AChildThatNeverEndsIsEndedAtItsDeadlineWithItsGroup) {
    test::TempDir dir;
    const fs::path script = dir / "stuck";
    // Ignores SIGTERM, so only the SIGKILL after the grace ends it; its helper holds the pipe.
    WriteScript(script,
                "trap '' TERM\nsleep 1000 &\necho $! > \"$(dirname \"$0\")/helper\"\n"
                "echo started\nwhile :; do sleep 1; done\n");
    // The stuck script ignores SIGTERM, so only the kill sent after the 300 ms grace can end it.
    // Its background sleep holds the output pipe open, so the run can end only if that helper dies
    // too.
    ChildOptions options;
    options.deadline = 500ms;
    options.killGrace = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const ChildRun run = RunChild({script.string()}, options);
    // Five seconds is far above the 500 ms deadline plus the 300 ms grace, yet far below the
    // helper's sleep of 1000 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    // A run stopped at its deadline reports -1 rather than an exit code, and the output read
    // before the stop is kept.
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.output, "started\n");
    // Our child was reaped: no zombie of ours remains.
    errno = 0;
    // ECHILD means this process has no children left at all, so the killed child has been reaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    const pid_t helper = std::stoi(test::ReadFile(dir / "helper"));
    EXPECT_TRUE(ProcessGone(helper));
}

TEST(ChildProcessTest, CancellingEndsTheRunAndExitCodesAreKept) {
    test::TempDir dir;
    const fs::path script = dir / "slow";
    WriteScript(script, "echo begun\nsleep 1000\n");
    ChildOptions options;
    const auto start = std::chrono::steady_clock::now();
    // The cancel callback returns true once 300 ms have passed, and the run stops long before the
    // script's sleep ends.
    options.cancelled = [&] { return std::chrono::steady_clock::now() - start > 300ms; };
    const ChildRun run = RunChild({script.string()}, options);
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, "begun\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    const fs::path failing = dir / "failing";
    WriteScript(failing, "echo no >&2\nexit 3\n");
    // A child's own exit code comes back unchanged, and its error output counts as output.
    const ChildRun failed = RunChild({failing.string()});
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.output, "no\n");
}

TEST(YtdlpPlacesTest, OwnCopyFirstThenTheProgramsThenPath) {
    test::TempDir dir;
    // The search order is our own data folder, then the program folder's lib and the program
    // folder, then each PATH entry in turn. The missing and empty folders are skipped.
    YtdlpPlaces places{
        dir / "data", dir / "program",
        (dir / "empty").string() + ":" + (dir / "path1").string() + ":" + (dir / "path2").string()};
    EXPECT_EQ(LocateYtdlp(places), "");
    WriteScript(dir / "path2/yt-dlp", "");
    // Not executable: PATH skips it, as a shell would.
    test::WriteFile(dir / "path1/yt-dlp", "");
    // path1's copy lacks the execute bit, so path2 is chosen even though path1 comes first.
    EXPECT_EQ(LocateYtdlp(places), (dir / "path2/yt-dlp").string());
    WriteScript(dir / "program/yt-dlp", "");
    EXPECT_EQ(LocateYtdlp(places), (dir / "program/yt-dlp").string());
    WriteScript(dir / "program/lib/yt-dlp", "");
    EXPECT_EQ(LocateYtdlp(places), (dir / "program/lib/yt-dlp").string());
    WriteScript(dir / "data/yt-dlp", "");
    EXPECT_EQ(LocateYtdlp(places), (dir / "data/yt-dlp").string());
    // Our own copy without its execute bit would fail every run: the next place is taken, and
    // the path in use stops counting as available.
    chmod((dir / "data/yt-dlp").c_str(), 0644);
    EXPECT_EQ(LocateYtdlp(places), (dir / "program/lib/yt-dlp").string());
    // The global path is saved and restored so that other tests keep their yt-dlp.
    const std::string before = YtdlpPath();
    SetYtdlpPath((dir / "data/yt-dlp").string());
    EXPECT_FALSE(IsYtdlpAvailable());
    SetYtdlpPath(before);
}

TEST(YtdlpTextTest, StripShellCharsKeepsEverythingElseInOrder) {
    // Only the removed characters disappear: the spaces on either side of & both remain.
    EXPECT_EQ(StripShellChars("a & b"), "a  b");
    // These seven characters are exactly the ones removed.
    EXPECT_EQ(StripShellChars("\"%&<>^|"), "");
    EXPECT_EQ(StripShellChars("dQw4w9WgXcQ"), "dQw4w9WgXcQ");
    EXPECT_EQ(StripShellChars("été ü"), "été ü");
}

TEST(YtdlpTextTest, SanitizeFileName) {
    struct Case {
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {"AC/DC: Live? <1991>", "AC DC  Live   1991"},
        {" \"*/:<>?\\| ", "video"},
        {"", "video"},
        {"tab\there\x01", "tabhere"},
        {std::string(200, 'x'), std::string(150, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizeFileName(c.title), c.expected) << c.title;

    // A surrogate pair straddling unit 150 is left out whole.
    const std::string emoji = "\xF0\x9F\x8E\xB5";
    // The emoji takes two UTF-16 units, at positions 150 and 151. Only the first would fit within
    // 150, so both are left out, along with the tail after them.
    const std::string name = SanitizeFileName(std::string(149, 'a') + emoji + "tail");
    EXPECT_EQ(name, std::string(149, 'a'));
    // 150 three-byte characters are 450 bytes: cut at a character, under 255 bytes.
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "\xE6\x97\xA5";
    const std::string cut = SanitizeFileName(wide);
    // Each of these characters is one unit, so 150 fit the unit limit but take 450 bytes. With
    // ".webm" the bound allows at most 83 of them (249 bytes).
    EXPECT_LE(cut.size() + std::string(".webm").size(), 255u);
    EXPECT_TRUE(IsValidUtf8(cut));
    EXPECT_EQ(cut.size() % 3, 0u);
}

TEST(YtdlpArgsTest, RowsInTheirOwnOrder) {
    const std::string web = "https://www.youtube.com/";
    // The shell characters in the playlist id and the video id are stripped before they reach the
    // address or the file name.
    EXPECT_EQ(YtdlpPlaylistArgs(web, "PL&1"),
              (std::vector<std::string>{"--flat-playlist", "--dump-json",
                                        "https://www.youtube.com/playlist?list=PL1"}));
    EXPECT_EQ(YtdlpCacheDownloadArgs("/cache", web, "abc\"d"),
              (std::vector<std::string>{
                  "-f", "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140", "--no-playlist",
                  "--no-progress", "--no-warnings", "--quiet", "--embed-chapters", "-o",
                  "/cache/yt-abcd.%(ext)s", "https://www.youtube.com/watch?v=abcd"}));
    const auto refresh = YtdlpCacheRefreshArgs("/cache", web, "id");
    // Rows are checked by position, so reordering the arguments breaks these indexes.
    EXPECT_EQ(refresh[7], "--no-overwrites");
    EXPECT_EQ(refresh[9], "/cache/yt-id.refresh.%(ext)s");
    const auto download = YtdlpDownloadArgs("/home/u/Downloads", "My Song", web, "id");
    EXPECT_EQ(download[6], "--no-overwrites");
    EXPECT_EQ(download[7], "--embed-chapters");
    // A download is named after the given title in the target folder, and yt-dlp fills in the
    // extension.
    EXPECT_EQ(download[9], "/home/u/Downloads/My Song.%(ext)s");
}

TEST_F(YtdlpTest, TheHelpTestSaysVersionEngineAndLog) {
    // Logging goes to a temporary file so the report can name its path.
    LogStartAt(dir_ / "state/corvellum.log");
    YtdlpTestReport report = TestYtdlp(true);
    LogStop();
    EXPECT_EQ(report.icon, YtdlpTestIcon::kInformation);
    EXPECT_EQ(report.caption, "Test YouTube playback");
    // The fake prints its version with CRLF, and the report shows it without the line ending.
    EXPECT_EQ(report.text,
              "The YouTube extractor is working.\n\nVersion: 2024.12.06\n"
              "Video engine: available\n\n"
              "If a YouTube video still fails, check the log file at:\n" +
                  (dir_ / "state/corvellum.log").string());
    EXPECT_EQ(args(), "--version\n");

    // The fake is replaced by a script that always fails, so the extractor is found but fails to
    // run.
    WriteScript(fake_, "exit 1\n");
    report = TestYtdlp(false);
    EXPECT_EQ(report.icon, YtdlpTestIcon::kError);
    EXPECT_EQ(report.text,
              "The YouTube extractor was found but failed to run. Please reinstall Corvellum.");

    // With no path set, the report becomes a not-found warning instead of an error.
    SetYtdlpPath("");
    report = TestYtdlp(false);
    EXPECT_EQ(report.icon, YtdlpTestIcon::kWarning);
    EXPECT_EQ(report.text, "The YouTube extractor was not found. Please reinstall Corvellum.");
}

}  // namespace
}  // namespace corvellum
