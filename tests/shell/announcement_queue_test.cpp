// Joining and draining of the announcement queue, with a recording speech kit and a dispatcher
// whose tasks the test runs by hand (as the UI thread would).
#include "shell/announcement_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvellum {
namespace {

// Records each call as text so tests can compare the exact sequence; "say!" marks an interrupting
// call.
class RecordingKit : public SpeechKit {
  public:
    bool say(std::string_view text, bool interrupt) override {
        calls.push_back(std::string(interrupt ? "say!" : "say") + ":" + std::string(text));
        return true;
    }
    bool stopSpeech() override {
        calls.push_back("stop");
        return true;
    }
    std::vector<std::string> calls;
};

class ManualDispatcher : public Dispatcher {
  public:
    void post(std::function<void()> task) override {
        std::lock_guard<std::mutex> hold(lock);
        tasks.push_back(std::move(task));
    }
    // Runs what is queued now, as one pass of the UI thread's event loop.
    std::size_t runAll() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> hold(lock);
            // Tasks are swapped out under the lock and run outside it. Work posted meanwhile, by
            // worker threads or by a task itself, waits for the next pass instead of blocking on
            // the lock held by this one.
            batch.swap(tasks);
        }
        for (auto& task : batch) task();
        // Returns the number of tasks run, which the tests use to count posted drains.
        return batch.size();
    }
    std::mutex lock;
    std::vector<std::function<void()>> tasks;
};

class AnnouncementQueueTest : public ::testing::Test {
  protected:
    RecordingKit kit;
    ManualDispatcher dispatcher;
    // Declared after kit and dispatcher, so the queue is built after them and destroyed before
    // them.
    AnnouncementQueue queue{kit, dispatcher};
};

TEST_F(AnnouncementQueueTest, BurstIsSpokenOnceJoinedInOrder) {
    queue.start();
    queue.announce("Shuffle on", true);
    queue.announce(std::string("Repeat all"), true);
    queue.announce(u"Volume 80%", true);
    // One drain per text; the first empties the queue and the other two find it empty.
    EXPECT_EQ(dispatcher.runAll(), 3u);
    // An interrupting batch first stops current speech, then speaks all texts joined with ", " in
    // one call.
    EXPECT_EQ(kit.calls,
              (std::vector<std::string>{"stop", "say!:Shuffle on, Repeat all, Volume 80%"}));
}

TEST_F(AnnouncementQueueTest, OldestItemsFlagGovernsTheBatch) {
    queue.start();
    queue.announce("first", false);
    queue.announce("second", true);
    dispatcher.runAll();
    // The first item's false flag decides the batch, so there is no stop and the joined text is
    // spoken without interrupting.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"say:first, second"}));
}

TEST_F(AnnouncementQueueTest, WideTextArrivesAsUtf8) {
    queue.start();
    queue.announce(std::u16string(u"Lecture \u00e9t\u00e9 \U0001F3B5"), true);
    dispatcher.runAll();
    ASSERT_EQ(kit.calls.size(), 2u);
    // The UTF-16 text, including the surrogate pair, must reach the kit as UTF-8 bytes.
    EXPECT_EQ(kit.calls[1], "say!:Lecture \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5");
}

TEST_F(AnnouncementQueueTest, DroppedBeforeStartAndAfterShutDown) {
    queue.announce("too early", true);
    // Announcing before start posts no drain at all.
    EXPECT_EQ(dispatcher.runAll(), 0u);
    queue.start();
    queue.announce("queued then discarded", true);
    queue.shutDown();
    queue.announce("too late", true);
    dispatcher.runAll();  // the drain posted before shut-down finds nothing
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"stop"}));  // shut-down silences speech
    EXPECT_FALSE(queue.active());
}

TEST(AnnouncementQueueLifetime, DrainPostedBeforeDestructionIsHarmless) {
    RecordingKit kit;
    ManualDispatcher dispatcher;
    {
        AnnouncementQueue queue(kit, dispatcher);
        queue.start();
        queue.announce("pending", true);
    }
    // Whatever destruction recorded is cleared, so only the effect of the late drain is checked.
    kit.calls.clear();
    // The drain posted by the destroyed queue still runs, and it must speak nothing.
    EXPECT_EQ(dispatcher.runAll(), 1u);
    EXPECT_TRUE(kit.calls.empty());
}

TEST_F(AnnouncementQueueTest, ManyThreadsLoseNothingAndKeepEachThreadsOrder) {
    queue.start();
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                queue.announce("t" + std::to_string(t) + "." + std::to_string(i), true);
            }
        });
    }
    // Drain while the workers run, as the UI thread would.
    std::string spoken;
    // Joins the text of every interrupting say across passes, so the whole output can be split
    // back into items.
    auto collect = [&] {
        dispatcher.runAll();
        for (const std::string& call : kit.calls) {
            if (call.rfind("say!:", 0) == 0)
                spoken += (spoken.empty() ? "" : ", ") + call.substr(5);
        }
        kit.calls.clear();
    };
    // Draining while the workers announce mixes drains with posting, as the UI thread would.
    for (int i = 0; i < 50; ++i) collect();
    for (auto& worker : workers) worker.join();
    collect();

    std::vector<int> next(kThreads, 0);
    std::size_t pos = 0;
    int total = 0;
    while (pos < spoken.size()) {
        std::size_t end = spoken.find(", ", pos);
        if (end == std::string::npos) end = spoken.size();
        const std::string item = spoken.substr(pos, end - pos);
        // The thread number is the single digit after "t", which holds while kThreads stays below
        // 10.
        const int t = item[1] - '0';
        // Each thread's items must appear in its own order with none skipped, whatever the
        // interleaving between threads.
        ASSERT_EQ(item, "t" + std::to_string(t) + "." + std::to_string(next[t]));
        ++next[t];
        ++total;
        pos = end + 2;
    }
    // The total then shows that no item was lost.
    EXPECT_EQ(total, kThreads * kEach);
}

}  // namespace
}  // namespace corvellum

namespace corvellum {
namespace {

TEST_F(AnnouncementQueueTest, EachGroupIsSpokenTonedOrSilencedAsChosen) {
    std::vector<AnnouncementGroup> tones;
    std::vector<std::string> unspoken;
    DeliveryHooks hooks;
    // Volume and effects become a tone, stream titles are silenced, and every other group is
    // spoken.
    hooks.choose = [](AnnouncementGroup group) {
        switch (group) {
            case AnnouncementGroup::kVolumeAndEffects:
                return Delivery::kTone;
            case AnnouncementGroup::kStreamTitles:
                return Delivery::kSilent;
            default:
                return Delivery::kSpoken;
        }
    };
    hooks.tone = [&](AnnouncementGroup group) { tones.push_back(group); };
    // Receives the text of every announcement that is toned or silenced instead of spoken.
    hooks.unspoken = [&](std::string_view text) { unspoken.emplace_back(text); };
    queue.setDelivery(hooks);
    queue.start();
    {
        // The scope marks announcements made on this thread with its group until it ends.
        AnnouncementGroupScope scope(AnnouncementGroup::kVolumeAndEffects);
        queue.announce("Volume 80%", true);
        queue.announce("Echo enabled", true);
    }
    {
        AnnouncementGroupScope scope(AnnouncementGroup::kStreamTitles);
        queue.announce("Artist - Song", true);
        {
            AnnouncementGroupScope inner(AnnouncementGroup::kTransport);
            queue.announce("Repeat all", true);
        }
        // The inner scope gave the outer group back.
        EXPECT_EQ(AnnouncementGroupScope::current(), AnnouncementGroup::kStreamTitles);
    }
    queue.announce("1:23", true);  // unmarked: always spoken
    dispatcher.runAll();
    // Only the spoken texts are joined, so the stop and the one say carry the transport text and
    // the unmarked time.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"stop", "say!:Repeat all, 1:23"}));
    // One tone for the burst, however many of its texts it stands for.
    EXPECT_EQ(tones, std::vector<AnnouncementGroup>{AnnouncementGroup::kVolumeAndEffects});
    EXPECT_EQ(unspoken, (std::vector<std::string>{"Volume 80%", "Echo enabled", "Artist - Song"}));

    // A burst with nothing left to speak leaves current speech alone.
    kit.calls.clear();
    {
        AnnouncementGroupScope scope(AnnouncementGroup::kVolumeAndEffects);
        queue.announce("Volume 82%", true);
    }
    // A burst that is only toned neither stops nor speaks, yet still adds one tone.
    dispatcher.runAll();
    EXPECT_TRUE(kit.calls.empty());
    EXPECT_EQ(tones.size(), 2u);
}

}  // namespace
}  // namespace corvellum
