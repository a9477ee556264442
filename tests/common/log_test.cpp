#include "common/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFile(file));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class LogTest : public ::testing::Test {
  protected:
    void TearDown() override { LogStop(); }
    test::TempDir dir_;
};

TEST_F(LogTest, LinesCarryTimeTagAndCrLf) {
    const fs::path file = dir_ / "sub/corvellum.log";
    LogStartAt(file);
    LogWrite("MPV", "video engine loaded");
    LogStop();
    LogWrite("LATE", "after stop");
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex shape(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[(\w+)\] (.*)\r)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, shape));
    EXPECT_EQ(m[1], "INIT");
    EXPECT_EQ(m[2], "Corvellum logger started");
    ASSERT_TRUE(std::regex_match(lines[1], m, shape));
    EXPECT_EQ(m[2], "video engine loaded");
    ASSERT_TRUE(std::regex_match(lines[2], m, shape));
    EXPECT_EQ(m[1], "EXIT");
}

TEST_F(LogTest, FormattedMessageIsCutToTheBuffer) {
    const fs::path file = dir_ / "corvellum.log";
    LogStartAt(file);
    const std::string big(3000, 'x');
    LogWriteF("TEST", "%s", big.c_str());
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    const auto pos = lines[1].find("] x");
    ASSERT_NE(pos, std::string::npos);
    EXPECT_EQ(lines[1].size() - (pos + 2) - 1, 2047u);  // minus the "\r"
}

TEST_F(LogTest, CredentialsInAddressesNeverReachTheFile) {
    const fs::path file = dir_ / "corvellum.log";
    LogStartAt(file);
    LogWrite("DOWNLOAD", "https://ann:s3cret@host/ep.mp3: failed");
    // Cut past the buffer inside the address: the password is still not written.
    LogWriteF("FEED", "%s%s", std::string(2030, 'x').c_str(), " http://bob:hunter2@h.example/feed");
    const std::string text = test::ReadFile(file);
    EXPECT_NE(text.find("https://***@host/ep.mp3: failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find("hunter"), std::string::npos);
    EXPECT_EQ(text.find("bob"), std::string::npos);

    const std::pair<std::string, std::string> cases[] = {
        {"a http://u@h/x and HTTPS://u:p@h:80?q=@ b",
         "a http://***@h/x and HTTPS://***@h:80?q=@ b"},
        {"ftp://u:p:q@@h", "ftp://***@h"},
        {"no @ address http://h/p@x", "no @ address http://h/p@x"},
        {"mail me@host, path a://b c@d", "mail me@host, path a://b c@d"},
        {"://@", "://***@"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RedactUrlCredentials(in), out) << in;
}

TEST_F(LogTest, RotatesPastOneMebibyteReplacingOldFile) {
    const fs::path file = dir_ / "corvellum.log";
    test::WriteFile(dir_ / "corvellum.log.old", "stale");
    test::WriteFile(file, std::string(1048576, 'a'));
    LogStartAt(file);  // the INIT line triggers the rotation
    LogWrite("TEST", "fresh");
    EXPECT_EQ(fs::file_size(dir_ / "corvellum.log.old"), 1048576u);
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("fresh"), std::string::npos);
}

TEST_F(LogTest, ConcurrentWritersNeverInterleave) {
    const fs::path file = dir_ / "corvellum.log";
    LogStartAt(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const std::string body(300, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i) LogWrite("T", body);
        });
    }
    for (auto& th : threads) th.join();
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 801u);
    const std::regex whole(R"(\[[^\]]+\] \[T\] (a{300}|b{300}|c{300}|d{300})\r)");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], whole)) << "line " << i;
    }
}

TEST_F(LogTest, UnwritableFolderLosesLinesSilently) {
    const fs::path blocker = dir_ / "blocker";
    test::WriteFile(blocker, "");
    LogStartAt(blocker / "corvellum.log");
    LogWrite("TEST", "lost");
    EXPECT_TRUE(LogActive());
    EXPECT_FALSE(fs::exists(blocker / "corvellum.log"));
}

}  // namespace
}  // namespace corvellum
