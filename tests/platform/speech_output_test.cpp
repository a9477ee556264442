// Speech output: the speech-dispatcher kit without a server and with a private one whose output
// module writes what it is asked to say to a file, and the speech log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/log.h"
#include "platform/speech_dispatcher_kit.h"
#include "platform/speech_log.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, saved_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

int CountOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
        ++count;
    }
    return count;
}

TEST(SpeechDispatcherKit, WithoutAServerStaysSilentAndLogsOnce) {
    test::TempDir dir;
    ScopedEnv address("SPEECHD_ADDRESS", "unix_socket:" + (dir / "nobody.sock").string());
    LogStartAt(dir / "corvellum.log");
    {
        SpeechDispatcherKit kit;
        kit.setReconnectInterval(std::chrono::milliseconds(0));  // retry on every call
        const auto begin = steady_clock::now();
        EXPECT_FALSE(kit.say("Playing", true));
        EXPECT_FALSE(kit.say("Paused", false));
        EXPECT_FALSE(kit.stopSpeech());
        EXPECT_LT(steady_clock::now() - begin, std::chrono::seconds(2));
        EXPECT_FALSE(kit.connected());
    }
    LogStop();
    EXPECT_EQ(
        CountOccurrences(test::ReadFile(dir / "corvellum.log"), "speech-dispatcher not available"),
        1);
}

class RecordingKit : public SpeechKit {
  public:
    bool say(std::string_view text, bool) override {
        said.emplace_back(text);
        return false;  // as with no speech server
    }
    bool stopSpeech() override { return true; }
    std::vector<std::string> said;
};

TEST(SpeechLog, AppendsEveryUtteranceOnItsOwnLineAtOnce) {
    test::TempDir dir;
    const fs::path file = dir / "said.txt";
    test::WriteFile(file, "earlier run\n");
    RecordingKit inner;
    LoggingSpeechKit kit(inner, file);
    ASSERT_TRUE(kit.logging());
    kit.say("Shuffle on, Repeat all", true);
    // Read before the kit is gone: each line must be on disk already.
    EXPECT_EQ(test::ReadFile(file), "earlier run\nShuffle on, Repeat all\n");
    kit.say("Title with\na line\r\nbreak", true);
    kit.say("caf\xc3\xa9", true);
    EXPECT_EQ(test::ReadFile(file),
              "earlier run\nShuffle on, Repeat all\nTitle with a line  break\ncaf\xc3\xa9\n");
    // The speech kit still gets the text as it was.
    EXPECT_EQ(inner.said.at(1), "Title with\na line\r\nbreak");
}

TEST(SpeechLog, UnwritableLogStillSpeaks) {
    RecordingKit inner;
    LoggingSpeechKit kit(inner, "/nonexistent-folder/said.txt");
    EXPECT_FALSE(kit.logging());
    kit.say("Hello", true);
    EXPECT_EQ(inner.said, (std::vector<std::string>{"Hello"}));
}

// A private speech-dispatcher whose output module appends every text to spoken.txt.
class PrivateSpeechServer {
  public:
    explicit PrivateSpeechServer(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir / "conf" / "modules");
        fs::create_directories(dir / "log");
        test::WriteFile(dir / "conf" / "speechd.conf",
                        "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
                        "AddModule \"capture\" \"sd_generic\" \"capture.conf\"\n"
                        "DefaultModule capture\n");
        test::WriteFile(dir / "conf" / "modules" / "capture.conf",
                        "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " +
                            (dir / "spoken.txt").string() +
                            "\"\nAddVoice \"en\" \"MALE1\" \"capture\"\n"
                            "GenericLanguage \"en\" \"en\" \"utf-8\"\n");
        socket_ = dir / "speechd.sock";
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string conf = (dir / "conf").string();
            const std::string sock = socket_.string();
            const std::string logs = (dir / "log").string();
            // Its own pid file: a server of the same user that runs beside it (another test,
            // the user's own) would otherwise make it exit at once.
            const std::string pidFile = (dir / "speechd.pid").string();
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execlp("speech-dispatcher", "speech-dispatcher", "-s", "-t", "0", "-C", conf.c_str(),
                     "-c", "unix_socket", "-S", sock.c_str(), "-L", logs.c_str(), "-P",
                     pidFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Waits for the socket or for the server to give up; the minute is only a guard
        // against a server that hangs, since a loaded machine may take many seconds.
        const auto deadline = steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(socket_) && steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~PrivateSpeechServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return pid_ > 0 && fs::exists(socket_); }
    std::string address() const { return "unix_socket:" + socket_.string(); }
    // Waits until spoken.txt holds the text.
    std::string waitForSpoken(const std::string& text) const {
        const auto deadline = steady_clock::now() + std::chrono::seconds(60);
        std::string spoken;
        while (steady_clock::now() < deadline) {
            spoken = test::ReadFile(dir_ / "spoken.txt");
            if (spoken.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return spoken;
    }

  private:
    fs::path dir_;
    fs::path socket_;
    pid_t pid_ = -1;
};

TEST(SpeechDispatcherKit, TextReachesAPrivateSpeechServer) {
    if (std::system("command -v speech-dispatcher >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "speech-dispatcher is not installed";
    }
    test::TempDir dir;
    PrivateSpeechServer server(dir.path());
    ASSERT_TRUE(server.ready());
    ScopedEnv address("SPEECHD_ADDRESS", server.address());
    SpeechDispatcherKit kit;
    EXPECT_TRUE(kit.say("Shuffle on, Repeat all", true));
    EXPECT_TRUE(kit.connected());
    EXPECT_NE(server.waitForSpoken("Shuffle on, Repeat all").find("Shuffle on, Repeat all"),
              std::string::npos);
    EXPECT_TRUE(kit.stopSpeech());
}

}  // namespace
}  // namespace corvellum
