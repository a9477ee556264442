// Where each utterance goes: our own speech, the screen reader's notifications, or, in `both`,
// exactly one of them; one notification per burst of the announcer; and the stand-in by the
// screen reader while the speech server is away.
#include "shell/speech_route.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "shell/announcement_queue.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

// `reachable` set to false stands for a speech server that is gone: `say` fails without recording
// anything, and `stopSpeech` also reports failure.
class FakeSpeech : public SpeechKit {
  public:
    bool say(std::string_view text, bool) override {
        if (!reachable) return false;
        spoken.emplace_back(text);
        return true;
    }
    bool stopSpeech() override { return reachable; }
    bool reachable = true;
    std::vector<std::string> spoken;
};

// `running` and `present` are controlled separately, so a reader can be running yet have nowhere
// to show a notification.
class FakeScreenReader : public ScreenReaderChannel {
  public:
    bool running() override { return isRunning; }
    bool present(std::string_view text) override {
        if (!canShow) return false;
        shown.emplace_back(text);
        return true;
    }
    bool isRunning = true;
    bool canShow = true;
    std::vector<std::string> shown;
};

// Posted tasks wait until `runAll`, so the test decides when queued announcements are delivered.
class ManualDispatcher : public Dispatcher {
  public:
    void post(std::function<void()> task) override {
        std::lock_guard<std::mutex> hold(lock);
        tasks.push_back(std::move(task));
    }
    // Tasks are swapped out under the lock and run outside it. A task that posts again then
    // neither deadlocks nor runs in the same pass; it waits for the next `runAll`.
    void runAll() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> hold(lock);
            batch.swap(tasks);
        }
        for (auto& task : batch) task();
    }
    std::mutex lock;
    std::vector<std::function<void()>> tasks;
};

using Texts = std::vector<std::string>;

TEST(SpeechRoute, OneBurstIsOneNotificationAndOurVoiceStaysQuiet) {
    FakeSpeech speech;
    FakeScreenReader reader;
    // The output setting is read through this lambda, not stored.
    SpeechRoute route(speech, [] { return SpeechOutput::kScreenReader; });
    route.setScreenReader(&reader);
    ManualDispatcher dispatcher;
    AnnouncementQueue queue(route, dispatcher);
    queue.start();

    // Three announcements posted before the dispatcher runs are merged into one notification,
    // joined by ", ".
    queue.announce("Shuffle on", true);
    queue.announce("Repeat all", true);
    queue.announce("Volume 80%", true);
    dispatcher.runAll();
    EXPECT_EQ(reader.shown, Texts{"Shuffle on, Repeat all, Volume 80%"});

    // A later burst is a notification of its own.
    queue.announce("Volume 78%", true);
    dispatcher.runAll();
    EXPECT_EQ(reader.shown, (Texts{"Shuffle on, Repeat all, Volume 80%", "Volume 78%"}));
    EXPECT_TRUE(speech.spoken.empty());
    queue.shutDown();
}

// For every row exactly one of shown or spoken is true, and `say` reports success. `kScreenReader`
// and `kBoth` fall back to speech whenever the reader is not running or cannot show the text.
TEST(SpeechRoute, EachOutputReachesTheUserByExactlyOneWay) {
    struct Case {
        const char* name;
        SpeechOutput output;
        bool readerRunning;
        bool canShow;
        bool shown;
        bool spoken;
    };
    const Case cases[] = {
        {"speech ignores a running screen reader", SpeechOutput::kSpeech, true, true, false, true},
        {"screen reader", SpeechOutput::kScreenReader, true, true, true, false},
        // Nothing on screen to carry a notification (the window is in the tray).
        {"screen reader, no window", SpeechOutput::kScreenReader, true, false, false, true},
        {"both, screen reader running", SpeechOutput::kBoth, true, true, true, false},
        {"both, no screen reader", SpeechOutput::kBoth, false, true, false, true},
        {"both, no window", SpeechOutput::kBoth, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeech speech;
        FakeScreenReader reader;
        reader.isRunning = c.readerRunning;
        reader.canShow = c.canShow;
        SpeechRoute route(speech, [&c] { return c.output; });
        route.setScreenReader(&reader);
        EXPECT_TRUE(route.say("Volume 98%", true));
        EXPECT_EQ(reader.shown, c.shown ? Texts{"Volume 98%"} : Texts{});
        EXPECT_EQ(speech.spoken, c.spoken ? Texts{"Volume 98%"} : Texts{});
    }
}

// The setting is read on each `say`, so a change applies from the next utterance. Removing the
// screen reader makes screen-reader output speak instead.
TEST(SpeechRoute, TheSettingCountsFromTheNextUtterance) {
    FakeSpeech speech;
    FakeScreenReader reader;
    SpeechOutput output = SpeechOutput::kSpeech;
    SpeechRoute route(speech, [&output] { return output; });
    route.setScreenReader(&reader);
    route.say("one", true);
    output = SpeechOutput::kScreenReader;
    route.say("two", true);
    route.setScreenReader(nullptr);  // the window is gone
    route.say("three", true);
    EXPECT_EQ(speech.spoken, (Texts{"one", "three"}));
    EXPECT_EQ(reader.shown, Texts{"two"});
}

class SpeechRouteFallback : public ::testing::Test {
  protected:
    // Logs go to a file in the temporary directory so the test can count logged lines.
    void SetUp() override { LogStartAt(dir / "corvellum.log"); }
    void TearDown() override { LogStop(); }
    // Stops logging so the file can be read in full, counts every occurrence of `needle`
    // (overlapping ones included, since the search resumes one byte on), then starts logging to
    // the same file again.
    int logged(const std::string& needle) {
        LogStop();
        const std::string log = test::ReadFile(dir / "corvellum.log");
        LogStartAt(dir / "corvellum.log");
        int count = 0;
        for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
            ++count;
        return count;
    }

    test::TempDir dir;
    FakeSpeech speech;
    FakeScreenReader reader;
    // Declared after `speech` and `reader` because it is built from `speech`, and members
    // initialize in order.
    SpeechRoute route{speech, [] { return SpeechOutput::kSpeech; }};
};

// When the server is unreachable, the first handed-over utterance is shown with an explanation in
// front and later ones bare. The handover is logged once, not per utterance.
TEST_F(SpeechRouteFallback, AnUnreachableServerHandsOverToTheScreenReaderSayingSoOnce) {
    route.setScreenReader(&reader);
    speech.reachable = false;
    EXPECT_TRUE(route.say("Volume 98%", true));
    EXPECT_TRUE(route.say("Volume 96%", true));
    EXPECT_TRUE(route.fallingBack());
    EXPECT_EQ(reader.shown,
              (Texts{"Speech server not available, announcements go to the screen reader, "
                     "Volume 98%",
                     "Volume 96%"}));
    EXPECT_EQ(logged("announcements go to it"), 1);

    // The server comes back: our voice again, and nothing shown beside it.
    speech.reachable = true;
    EXPECT_TRUE(route.say("Volume 94%", true));
    EXPECT_FALSE(route.fallingBack());
    EXPECT_EQ(speech.spoken, Texts{"Volume 94%"});
    EXPECT_EQ(reader.shown.size(), 2u);
    EXPECT_EQ(logged("reachable again"), 1);

    // It goes away again: handed over at once, the user already knows why.
    speech.reachable = false;
    // The explanation is not repeated, since it was already shown once.
    EXPECT_TRUE(route.say("Volume 92%", true));
    EXPECT_EQ(reader.shown.back(), "Volume 92%");
}

// With neither the server nor a reader available, `say` returns false, no fallback is recorded and
// nothing is logged.
TEST_F(SpeechRouteFallback, WithoutAScreenReaderTheSilenceIsNotHidden) {
    route.setScreenReader(&reader);
    speech.reachable = false;
    reader.isRunning = false;
    EXPECT_FALSE(route.say("Volume 98%", true));
    EXPECT_FALSE(route.fallingBack());
    EXPECT_TRUE(reader.shown.empty());
    EXPECT_EQ(logged("announcements go to it"), 0);

    // Orca starts later: the next announcement reaches it.
    reader.isRunning = true;
    EXPECT_TRUE(route.say("Volume 96%", true));
    ASSERT_EQ(reader.shown.size(), 1u);
    // Only checked with `find`, because the shown text may carry the explanation in front of it.
    EXPECT_NE(reader.shown[0].find("Volume 96%"), std::string::npos);
}

}  // namespace
}  // namespace corvellum
