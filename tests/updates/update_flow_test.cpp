// The update check as the user meets it: silent at start unless an update exists, every outcome
// said and shown from the Help menu, the Linux wording of the table's texts.
#include "updates/update_flow.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "support/local_http_server.h"
#include "support/recording_ui_port.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;

class Speech : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override { said.emplace_back(text); }
    std::vector<std::string> said;
};

class UpdateFlowTest : public ::testing::Test {
  protected:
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
                  conn.Respond(200, archive);
              } else if (req.target == "/SHA256SUMS") {
                  conn.Respond(200, sums);
              } else if (answer.empty()) {
                  conn.Respond(404, "Not Found");
              } else {
                  conn.Respond(200, answer);
              }
          }) {
        BuildStringTable();
        SetLanguage("en");
    }

    UpdateFlow Flow() {
        UpdateFlowConfig config;
        config.apiBase = server_.Url("");
        config.buildVersion = "2.0";
        config.buildCommit = "abcdef1";
        config.machine = "x86_64";
        config.startDelay = std::chrono::milliseconds(0);
        return UpdateFlow(tasks_, ui_, speech_, config);
    }

    // What the server answers; set through Set(), since the server's threads read it.
    void Set(std::string& field, std::string value) {
        std::lock_guard lock(mutex_);
        field = std::move(value);
    }
    std::mutex mutex_;
    std::string answer_;
    std::string archive_ = "the archive";
    std::string sums_;
    test::LocalHttpServer server_;
    BackgroundTasks tasks_{nullptr};  // runs each check at once on this thread
    test::RecordingUiPort ui_;
    Speech speech_;
};

const char* const kNewer =
    R"([{"tag_name":"v2.1","body":"Built from commit 1234567890","assets":[{"name":"c-linux-x86_64.tar.gz","browser_download_url":"http://127.0.0.1:1/c.tar.gz"}]}])";

TEST_F(UpdateFlowTest, StartupCheckIsSilentExceptForAnUpdate) {
    UpdateFlow flow = Flow();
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

TEST_F(UpdateFlowTest, PortableCopyAsksThenInstallsOnlyAVerifiedArchive) {
    test::TempDir temp;
    std::vector<std::string> installed;
    int closes = 0;
    UpdateFlowConfig config;
    config.apiBase = server_.Url("");
    config.buildVersion = "2.0";
    config.buildCommit = "abcdef1";
    config.machine = "x86_64";
    config.portable = true;
    config.tempParent = temp.path();
    config.startInstaller = [&](const std::filesystem::path& archive) {
        installed.push_back(test::ReadFile(archive));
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
    test::WriteFile(temp / "..archive", "the right archive");
    const std::string hash = Sha256OfFile(temp / "..archive");
    std::filesystem::remove(temp / "..archive");
    Set(sums_, hash + "  c-linux-x86_64.tar.gz\n");

    ui_.nextAnswer = MessageAnswer::kNo;
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::kYesNo);
    EXPECT_NE(ui_.messages[0].text.find("Do you want to download and install the update?"),
              std::string::npos);
    EXPECT_EQ(server_.RequestCount(), 1u);  // the list only

    ui_.nextAnswer = MessageAnswer::kYes;
    flow.checkNow();  // the archive does not match its checksum
    ASSERT_EQ(ui_.messages.size(), 3u);
    EXPECT_EQ(ui_.messages[2].text, kChecksumMismatchText);
    EXPECT_EQ(ui_.messages[2].caption, "Error");
    EXPECT_TRUE(installed.empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

    Set(archive_, "the right archive");
    flow.checkNow();
    ASSERT_EQ(installed, std::vector<std::string>{"the right archive"});
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(flow.busy());
}

TEST_F(UpdateFlowTest, MenuCheckTellsEveryOutcome) {
    UpdateFlow flow = Flow();
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, kUpdateConnectFailedText);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);

    Set(answer_,
        R"([{"tag_name":"v2.0","assets":[{"name":"c.tar.gz","browser_download_url":"u"}]}])");
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[1].text, "No updates available. You are running the latest version.");
    EXPECT_EQ(speech_.said, std::vector<std::string>{ui_.messages[1].text});

    Set(answer_,
        R"([{"tag_name":"v2.1","assets":[{"name":"c-macos.tar.gz","browser_download_url":"u"}]}])");
    flow.checkNow();
    ASSERT_EQ(ui_.messages.size(), 3u);
    EXPECT_EQ(ui_.messages[2].text, "No Linux download available for this release.");

    SetLanguage("fr");
    flow.checkNow();
    SetLanguage("en");
    ASSERT_EQ(ui_.messages.size(), 4u);
    EXPECT_EQ(ui_.messages[3].text, "Aucun téléchargement Linux disponible pour cette version.");
    for (const HttpRequest& request : server_.Requests()) {
        EXPECT_EQ(request.target, "/repos/Quillhaven/Corvellum/releases");
    }
}

}  // namespace
}  // namespace corvellum
