// The update check as the user meets it: silent at start unless an update exists, every outcome
// said and shown from the Help menu, the Linux wording of the table's texts.
#include "updates/update_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "i18n/translate.h"
#include "support/local_http_server.h"
#include "support/queue_dispatcher.h"
#include "support/recording_ui_port.h"
#include "support/temp_dir.h"
#include "tar_builder.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;

// Records each announced text in order and ignores the second argument; the using-declaration
// keeps the base class's other announce overloads visible, since this override would otherwise
// hide them.
class Speech : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override { said.emplace_back(text); }
    std::vector<std::string> said;
};

// Records what the dialog was told; Cancel is pressed by calling `cancel`.
class FakeProgressView : public DownloadProgressView {
  public:
    // Keeps the cancel callback so a test can press Cancel by calling it, and reports that the
    // dialog opened.
    bool open(std::function<void()> onCancel) override {
        ++opened;
        cancel = std::move(onCancel);
        return true;
    }
    // Keeps every percent and status pair in the order the flow sent them.
    void show(int percent, const std::string& status) override {
        shown.push_back({percent, status});
    }
    void close() override { ++closed; }

    int opened = 0;
    int closed = 0;
    std::function<void()> cancel;
    std::vector<std::pair<int, std::string>> shown;
};

class UpdateFlowTest : public ::testing::Test {
  protected:
    // The handler runs on the server's threads. It copies the three answers under the lock so that
    // Set calls from the test never race with it, then routes by path: archive, checksum list, or
    // else the release list, which is answered with 404 while answer_ is empty.
    UpdateFlowTest()
        : server_([this](const HttpRequest& req, HttpConnection& conn) {
              std::string answer, archive, sums;
              {
                  std::lock_guard lock(mutex_);
                  answer = answer_;
                  archive = archive_;
                  sums = sums_;
              }
              if (req.target == "/c-linux-x86_64.tar.gz") {
                  const int pieces = slowPieces_.load();
                  if (pieces == 0) {
                      conn.Respond(200, archive);
                      return;
                  }
                  // The archive in pieces, a pause before each, until the client goes.
                  conn.WriteHead(200, {{"Content-Length", std::to_string(archive.size())}});
                  // Adding one to the step lets the pieces cover the whole archive when its size
                  // does not divide evenly. For example, 1000 bytes in 8 pieces gives a step of
                  // 126: seven full pieces and a last one of 118 bytes.
                  const std::size_t step = archive.size() / pieces + 1;
                  for (std::size_t at = 0; at < archive.size(); at += step) {
                      // With a 120 ms pause before each piece, 8 pieces take about a second and
                      // 200 take about 24 s. A failed wait or write ends the handler.
                      if (!conn.Wait(std::chrono::milliseconds(120))) return;
                      if (!conn.Write(std::string_view(archive).substr(at, step))) return;
                  }
              } else if (req.target == "/SHA256SUMS") {
                  conn.Respond(200, sums);
              } else if (answer.empty()) {
                  conn.Respond(404, "Not Found");
              } else {
                  conn.Respond(200, answer);
              }
          }) {
        // The string table is built and set to English so that the expected English texts match.
        BuildStringTable();
        SetLanguage("en");
    }

    // A zero start delay lets startupCheck ask at once, and tasks_ runs the work on this thread,
    // so results are in place when the call returns.
    UpdateFlow Flow() {
        UpdateFlowConfig config;
        config.apiBase = server_.Url("");
        config.buildVersion = "2.0";
        config.buildCommit = "abcdef1";
        config.machine = "x86_64";
        config.startDelay = std::chrono::milliseconds(0);
        return UpdateFlow(tasks_, ui_, speech_, config);
    }

    // A portable copy at version 2.0 that unpacks into its own private folders under tempParent.
    UpdateFlowConfig PortableConfig(const std::filesystem::path& tempParent) {
        UpdateFlowConfig config;
        config.apiBase = server_.Url("");
        config.buildVersion = "2.0";
        config.buildCommit = "abcdef1";
        config.machine = "x86_64";
        config.portable = true;
        config.tempParent = tempParent;
        config.programFolder = program_.path();
        config.programName = "corvellum";
        return config;
    }

    // A release archive with the program and `size` bytes that do not compress, in "data".
    std::string Archive(std::size_t size) {
        // A fixed-seed linear congruential sequence gives the same bytes on every run, and it
        // keeps the top byte of each step, so gzip barely shrinks the data and the transfer stays
        // as long as size suggests.
        std::string data(size, '\0');
        std::uint32_t x = 12345;
        for (char& c : data) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        // The archive is written inside program_ and removed after reading, and lastData_ keeps
        // the data so a test can compare it with what gets installed.
        const std::filesystem::path file = program_ / "..archive";
        EXPECT_TRUE(test::WriteTarGz(file, {{"corvellum", test::TarEntry::kFile, "new", 0755},
                                            {"data", test::TarEntry::kFile, data}}));
        std::string bytes = test::ReadFile(file);
        std::filesystem::remove(file);
        lastData_ = data;
        return bytes;
    }
    std::string lastData_;
    test::TempDir program_;

    // What the server answers; set through Set(), since the server's threads read it.
    void Set(std::string& field, std::string value) {
        std::lock_guard lock(mutex_);
        field = std::move(value);
    }
    std::mutex mutex_;
    std::string answer_;
    std::string archive_ = "the archive";
    std::string sums_;
    // Atomic because the handler reads it on the server's threads while the test changes it.
    std::atomic<int> slowPieces_{0};  // 0: the archive at once
    test::LocalHttpServer server_;
    BackgroundTasks tasks_{nullptr};  // runs each check at once on this thread
    // Workers on threads, their results waiting in the queue until the test runs them.
    test::QueueDispatcher queue_;
    // Unlike tasks_, this runs each check on a worker, and its results reach the flow only when
    // the test pumps queue_.
    BackgroundTasks threaded_{&queue_};
    test::RecordingUiPort ui_;
    Speech speech_;
};

// A release whose archive is served by the fixture, with the right checksum for `archive`.
std::string ReleaseWith(const test::LocalHttpServer& server) {
    // A single v2.1 release whose archive and SHA256SUMS assets point at this fixture's server.
    return std::string(
               R"([{"tag_name":"v2.1","assets":[{"name":"c-linux-x86_64.tar.gz","browser_download_url":")") +
           server.Url("/c-linux-x86_64.tar.gz") +
           R"("},{"name":"SHA256SUMS","browser_download_url":")" + server.Url("/SHA256SUMS") +
           R"("}]}])";
}

// The archive is written to scratch only so it can be hashed, then removed, because tests check
// that the scratch folder is empty. The line is the hash, two spaces and the asset name.
std::string ChecksumLine(const std::filesystem::path& scratch, const std::string& archive) {
    test::WriteFile(scratch / "..archive", archive);
    const std::string hash = Sha256OfFile(scratch / "..archive");
    std::filesystem::remove(scratch / "..archive");
    return hash + "  c-linux-x86_64.tar.gz\n";
}

// Runs posted tasks until `done` holds or 10 s pass.
bool PumpUntil(test::QueueDispatcher& queue, const std::function<bool()>& done) {
    // Each pass waits up to 50 ms for a posted task and then runs everything pending before
    // checking done again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (queue.waitForTask(std::chrono::milliseconds(50))) queue.runPending();
    }
    return true;
}

// Tests that use this release never fetch its asset. The body's commit is shown cut to its first
// seven characters, as 1234567.
const char* const kNewer =
    R"([{"tag_name":"v2.1","body":"Built from commit 1234567890","assets":[{"name":"c-linux-x86_64.tar.gz","browser_download_url":"http://127.0.0.1:1/c.tar.gz"}]}])";

TEST_F(UpdateFlowTest, StartupCheckIsSilentExceptForAnUpdate) {
    UpdateFlow flow = Flow();
    // False means no check at all: not even the release list is requested.
    flow.startupCheck(false);
    EXPECT_EQ(server_.RequestCount(), 0u);

    flow.startupCheck(true);  // the server answers 404
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(speech_.said.empty());

    Set(answer_, kNewer);
    flow.startupCheck(true);
    ASSERT_EQ(speech_.said.size(), 1u);
    EXPECT_EQ(speech_.said[0], "Update available. 2.1");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, "Update Available");
    EXPECT_EQ(ui_.messages[0].text,
              "A new version of Corvellum is available!\n\nCurrent version: 2.0 (abcdef1)\n"
              "Latest version: 2.1 (1234567)\n\n" +
                  std::string(kUpdateInstallHintText));
    EXPECT_FALSE(flow.busy());
}

// Three "yes" checks in a row: the default archive fails its checksum, the hostile one fails
// unpacking, and the sound one installs. The question and any error box each add one message.
TEST_F(UpdateFlowTest, PortableCopyAsksThenInstallsOnlyAVerifiedCheckedRelease) {
    test::TempDir temp;
    test::TempDir program;
    test::WriteFile(program / "corvellum", "old");
    std::vector<std::string> installed;
    int closes = 0;
    UpdateFlowConfig config = PortableConfig(temp.path());
    config.programFolder = program.path();
    config.programName = "corvellum";
    // The installer sees the unpacked program under the staging folder's "new" subfolder.
    config.startInstaller = [&](const std::filesystem::path& staging) {
        installed.push_back(test::ReadFile(staging / "new/corvellum"));
        // The speech came first: the program closes right after.
        EXPECT_EQ(speech_.said.back(), kInstallingText);
        return true;
    };
    config.closeProgram = [&] { ++closes; };
    UpdateFlow flow(tasks_, ui_, speech_, config);
    Set(answer_,
        std::string(
            R"([{"tag_name":"v2.1","assets":[{"name":"c-linux-x86_64.tar.gz","browser_download_url":")") +
            server_.Url("/c-linux-x86_64.tar.gz") +
            R"("},{"name":"SHA256SUMS","browser_download_url":")" + server_.Url("/SHA256SUMS") +
            R"("}]}])");
    // The archives: one that leaves the folder, then a sound one.
    const std::filesystem::path archive = temp / "..archive";
    // The same file is written twice, first with an entry that climbs out of the folder, then
    // without it, and each version's bytes are kept.
    ASSERT_TRUE(test::WriteTarGz(archive, {{"corvellum", test::TarEntry::kFile, "new", 0755},
                                           {"../escaped", test::TarEntry::kFile, "x"}}));
    const std::string hostile = test::ReadFile(archive);
    ASSERT_TRUE(test::WriteTarGz(archive, {{"corvellum", test::TarEntry::kFile, "new", 0755}}));
    const std::string sound = test::ReadFile(archive);
    std::filesystem::remove(archive);
    Set(sums_, ChecksumLine(temp.path(), sound));

    ui_.nextAnswer = MessageAnswer::kNo;
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::kYesNo);
    EXPECT_NE(ui_.messages[0].text.find("Do you want to download and install the update?"),
              std::string::npos);
    // Answering No stops before any download.
    EXPECT_EQ(server_.RequestCount(), 1u);  // the list only

    ui_.nextAnswer = MessageAnswer::kYes;
    // archive_ still holds the fixture's default bytes, which do not match the checksum of the
    // sound archive.
    flow.checkNow();  // the archive does not match its checksum
    ASSERT_EQ(ui_.messages.size(), 3u);
    EXPECT_EQ(ui_.messages[2].text, kChecksumMismatchText);
    EXPECT_EQ(ui_.messages[2].caption, "Error");
    EXPECT_EQ(speech_.said.back(), kChecksumMismatchText);
    EXPECT_TRUE(installed.empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

    // Checksum right, but a name leaves the folder: said, shown, nothing kept, still running.
    Set(archive_, hostile);
    Set(sums_, ChecksumLine(temp.path(), hostile));
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 5u);
    EXPECT_EQ(ui_.messages[4].text, kArchiveRefusedText);
    EXPECT_EQ(speech_.said.back(), kArchiveRefusedText);
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    // The program folder still holds only the old "corvellum" file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.path()),
                            std::filesystem::directory_iterator()),
              1);

    Set(archive_, sound);
    Set(sums_, ChecksumLine(temp.path(), sound));
    flow.checkNow();
    ASSERT_EQ(installed, std::vector<std::string>{"new"});
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));  // the archive went once staged
    EXPECT_FALSE(flow.busy());
}

TEST_F(UpdateFlowTest, MenuCheckTellsEveryOutcome) {
    UpdateFlow flow = Flow();
    // With no answer set the server replies 404, which the flow reports as an error box with
    // kUpdateConnectFailedText and says the same text.
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, kUpdateConnectFailedText);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);
    EXPECT_EQ(speech_.said, std::vector<std::string>{ui_.messages[0].text});
    speech_.said.clear();

    // The tag equals the build version 2.0, so no update is offered.
    Set(answer_,
        R"([{"tag_name":"v2.0","assets":[{"name":"c.tar.gz","browser_download_url":"u"}]}])");
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[1].text, "No updates available. You are running the latest version.");
    EXPECT_EQ(speech_.said, std::vector<std::string>{ui_.messages[1].text});

    // The only asset is not for Linux.
    Set(answer_,
        R"([{"tag_name":"v2.1","assets":[{"name":"c-macos.tar.gz","browser_download_url":"u"}]}])");
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 3u);
    EXPECT_EQ(ui_.messages[2].text, "No Linux download available for this release.");
    EXPECT_EQ(speech_.said.back(), ui_.messages[2].text);

    SetLanguage("fr");
    flow.checkNow();
    SetLanguage("en");
    ASSERT_EQ(ui_.messages.size(), 4u);
    EXPECT_EQ(ui_.messages[3].text, "Aucun téléchargement Linux disponible pour cette version.");
    // Each of these checks asked the default repository's release list.
    for (const HttpRequest& request : server_.Requests()) {
        EXPECT_EQ(request.target, "/repos/Quillhaven/Corvellum/releases");
    }
}

TEST(DownloadProgressText, PercentAndStatusLine) {
    BuildStringTable();
    SetLanguage("en");
    struct Case {
        std::uint64_t received, total;
        int percent;
        const char* status;
    };
    // The percent is rounded down, so 1048575 of 1048576 bytes shows 99, not 100; received beyond
    // the total is capped at 100; and UINT64_MAX / 2 of UINT64_MAX still gives 50 without
    // overflowing. Sizes are shown in MB with one decimal.
    const Case cases[] = {
        {0, 0, 0, "Downloading: 0.0 MB / 0.0 MB (0%)"},
        {5000, 0, 0, "Downloading: 0.0 MB / 0.0 MB (0%)"},  // no length announced
        {524288, 1048576, 50, "Downloading: 0.5 MB / 1.0 MB (50%)"},
        {1048575, 1048576, 99, "Downloading: 1.0 MB / 1.0 MB (99%)"},  // not 100 before the end
        {3145728, 3145728, 100, "Downloading: 3.0 MB / 3.0 MB (100%)"},
        {4000000, 3145728, 100, nullptr},           // more than announced: never above 100
        {UINT64_MAX / 2, UINT64_MAX, 50, nullptr},  // no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadPercent(c.received, c.total), c.percent) << c.received << "/" << c.total;
        if (c.status) {
            EXPECT_EQ(DownloadStatusText(c.received, c.total), c.status);
        }
    }
    SetLanguage("fr");
    EXPECT_EQ(DownloadStatusText(524288, 1048576), "Téléchargement : 0.5 Mo / 1.0 Mo (50 %)");
    SetLanguage("en");
}

TEST_F(UpdateFlowTest, ProgressReachesTheDialogThroughTheDispatcherThenItCloses) {
    test::TempDir temp;
    std::vector<std::string> installed;
    UpdateFlowConfig config = PortableConfig(temp.path());
    config.startInstaller = [&](const std::filesystem::path& staging) {
        installed.push_back(test::ReadFile(staging / "new/data"));
        return true;
    };
    FakeProgressView view;
    UpdateFlow flow(threaded_, ui_, speech_, config, &view, &queue_);
    const std::string archive = Archive(64 * 1024);
    Set(archive_, archive);
    Set(sums_, ChecksumLine(temp.path(), archive));
    Set(answer_, ReleaseWith(server_));
    // Eight pieces of a roughly 64 KiB archive take about a second, enough for several progress
    // reports.
    slowPieces_ = 8;  // about a second: several progress reports
    ui_.nextAnswer = MessageAnswer::kYes;

    flow.checkNow();
    ASSERT_TRUE(PumpUntil(queue_, [&] { return view.opened == 1; }));
    ASSERT_FALSE(view.shown.empty());
    EXPECT_EQ(view.shown[0], std::make_pair(0, std::string("Preparing download...")));
    // Not pumping while the transfer runs: the reports wait as one task, not one per piece.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The queue is not pumped here, so the reports pile up and must be merged into one task.
    while (threaded_.running() > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(threaded_.running(), 0);
    EXPECT_EQ(queue_.runPending(), 2);  // the newest progress, then the result
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[1],
              std::make_pair(100, std::string("Downloading: 0.1 MB / 0.1 MB (100%)")));
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(installed, std::vector<std::string>{lastData_});
    EXPECT_FALSE(flow.busy());
}

TEST_F(UpdateFlowTest, CancelStopsTheTransferKeepsNothingAndSaysSo) {
    test::TempDir temp;
    int installs = 0;
    UpdateFlowConfig config = PortableConfig(temp.path());
    // Counts each install and always reports success.
    config.startInstaller = [&](const std::filesystem::path&) { return ++installs > 0; };
    FakeProgressView view;
    UpdateFlow flow(threaded_, ui_, speech_, config, &view, &queue_);
    const std::string archive = Archive(1024 * 1024);
    Set(archive_, archive);
    Set(sums_, ChecksumLine(temp.path(), archive));
    Set(answer_, ReleaseWith(server_));
    // 200 pieces at 120 ms each would take about 24 s, so only Cancel can end the transfer within
    // the 5 s checked below.
    slowPieces_ = 200;  // 24 s if nobody stops it
    ui_.nextAnswer = MessageAnswer::kYes;

    flow.checkNow();
    // Cancel once the first bytes are in the private folder.
    ASSERT_TRUE(PumpUntil(queue_, [&] { return view.shown.size() >= 2; }));
    EXPECT_EQ(view.shown.back().second.rfind("Downloading: ", 0), 0u) << view.shown.back().second;
    EXPECT_FALSE(std::filesystem::is_empty(temp.path()));
    ASSERT_TRUE(view.cancel);
    const auto pressed = std::chrono::steady_clock::now();
    view.cancel();
    // Pressing Cancel does not close the dialog itself; it closes only when the worker's result is
    // pumped.
    EXPECT_EQ(view.closed, 0);  // the dialog waits for the worker's word
    ASSERT_TRUE(PumpUntil(queue_, [&] { return view.closed == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    EXPECT_EQ(installs, 0);
    ASSERT_EQ(ui_.messages.size(), 1u);  // the question only, no error box
    EXPECT_EQ(speech_.said.back(), kDownloadCancelledText);
    EXPECT_FALSE(flow.busy());

    // The next check downloads again from the start.
    slowPieces_ = 0;
    // With no pauses, this check finishes, and its install shows that nothing from the cancelled
    // transfer stood in the way.
    flow.checkNow();
    ASSERT_TRUE(PumpUntil(queue_, [&] { return view.closed == 2; }));
    EXPECT_EQ(installs, 1);
}

// A flow without a startInstaller or program folder, since this download is never meant to finish.
TEST_F(UpdateFlowTest, ClosingTheProgramStopsTheDownloadAndRemovesItsFiles) {
    test::TempDir temp;
    UpdateFlowConfig config;
    config.apiBase = server_.Url("");
    config.buildVersion = "2.0";
    config.machine = "x86_64";
    config.portable = true;
    config.tempParent = temp.path();
    FakeProgressView view;
    const std::string archive = Archive(1024 * 1024);
    Set(archive_, archive);
    Set(sums_, ChecksumLine(temp.path(), archive));
    Set(answer_, ReleaseWith(server_));
    slowPieces_ = 200;
    ui_.nextAnswer = MessageAnswer::kYes;
    {
        // The flow is destroyed at the end of this block, after the worker is stopped and the
        // tasks are shut down, while reports from the worker may still wait in queue_.
        UpdateFlow flow(threaded_, ui_, speech_, config, &view, &queue_);
        flow.checkNow();
        ASSERT_TRUE(PumpUntil(queue_, [&] { return view.shown.size() >= 2; }));
        flow.cancelDownload();
        threaded_.shutDown();
    }
    queue_.runPending();  // reports left in the queue find the flow gone
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST_F(UpdateFlowTest, TheConfiguredRepositoryIsAsked) {
    UpdateFlowConfig config;
    config.apiBase = server_.Url("");
    // The repository string is used as given in the request path.
    config.repository = "fork-9/Player.x";
    config.buildVersion = "2.0";
    UpdateFlow flow(tasks_, ui_, speech_, config);
    flow.checkNow();
    ASSERT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/repos/fork-9/Player.x/releases");
}

}  // namespace
}  // namespace corvellum

namespace corvellum {
namespace {

// A system package's copy never asks GitHub: nothing at start, and the menu says where its
// updates come from, in the interface language.
TEST_F(UpdateFlowTest, PackagedCopyLeavesUpdatesToThePackageManager) {
    Set(answer_, kNewer);
    // This temp folder is never used, since a packaged copy makes no request.
    UpdateFlowConfig config = PortableConfig(std::filesystem::temp_directory_path());
    config.portable = false;
    config.packaged = true;
    config.startDelay = std::chrono::milliseconds(0);
    UpdateFlow flow(tasks_, ui_, speech_, config);

    // Even with the check enabled and a newer release on the server, a packaged copy stays silent
    // at start.
    flow.startupCheck(true);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(speech_.said.empty());

    flow.checkNow();
    SetLanguage("fr");
    flow.checkNow();
    SetLanguage("en");
    // Neither call reached the server; each showed and said the packaged text, first in English,
    // then in French.
    EXPECT_EQ(server_.RequestCount(), 0u);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[0].text, kPackagedUpdatesText);
    EXPECT_EQ(ui_.messages[0].caption, "Check for Updates");
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(ui_.messages[1].text,
              "Cette copie de Corvellum a été installée depuis un paquet. Les mises à jour "
              "viennent du gestionnaire de paquets de votre système.");
    EXPECT_EQ(speech_.said, (std::vector<std::string>{ui_.messages[0].text, ui_.messages[1].text}));
    EXPECT_FALSE(flow.busy());
}

}  // namespace
}  // namespace corvellum
