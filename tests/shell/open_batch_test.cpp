// The open-batch rules with a clock and a timer the test drives.
#include "shell/open_batch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

// Clock the test sets directly; it starts high enough that adding offsets gives plain millisecond
// values.
class FakeClock : public Clock {
  public:
    std::uint64_t nowMs() const override { return now; }
    std::uint64_t now = 1'000'000;
};

// Records every interval passed to `start`, so restarts can be counted; `stop` only disarms and
// keeps that record.
class FakeTimer : public OneShotTimer {
  public:
    void start(int ms) override {
        starts.push_back(ms);
        armed = true;
    }
    void stop() override { armed = false; }
    std::vector<int> starts;
    bool armed = false;
};

class OpenBatchTest : public ::testing::Test {
  protected:
    // Creation is marked at 1 000 000 ms and the clock is then moved 1000 ms on, so arrivals in
    // most tests fall outside the window where they would join the playlist.
    OpenBatchTest() {
        batch.markWindowCreated();
        clock.now += 1000;  // well past the start-up burst unless a test moves back
    }
    // Expander given to the batch: the playlist path stands for three entries, a path in
    // `existing` stands for itself, and anything else yields nothing, which makes the arrival
    // Dropped.
    std::vector<std::string> Expand(const std::string& path) {
        if (path == "/list.m3u") return {"/x.mp3", "/y.mp3", "/z.mp3"};
        if (existing.count(path)) return {path};
        return {};
    }
    FakeClock clock;
    FakeTimer timer;
    std::set<std::string> existing{"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3"};
    // Declared last because members initialize in declaration order; the batch needs `clock` and
    // `timer`, and the lambda reaches `existing` through `this`.
    OpenBatch batch{clock, timer, [this](const std::string& p) { return Expand(p); }};
};

// Each collected arrival restarts the timer with 300 ms. The 200 ms steps keep every arrival
// inside the previous interval.
TEST_F(OpenBatchTest, BurstIsCollectedWhileEachArrivalRestartsTheTimer) {
    for (const char* path : {"/a.mp3", "/b.mp3", "/c.mp3"}) {
        EXPECT_EQ(batch.receive(path, false, false).route, ArrivalRoute::Collected);
        clock.now += 200;  // each comes before the previous interval ran out
    }
    EXPECT_EQ(timer.starts, (std::vector<int>{300, 300, 300}));
    // Expiry hands over the collected paths in arrival order, disarms the timer and empties the
    // pending list.
    const auto play = batch.expire(false, false);
    ASSERT_TRUE(play.has_value());
    EXPECT_EQ(play->paths, (std::vector<std::string>{"/a.mp3", "/b.mp3", "/c.mp3"}));
    EXPECT_FALSE(play->useFolder);
    EXPECT_FALSE(timer.armed);
    EXPECT_TRUE(batch.pending().empty());
    EXPECT_FALSE(batch.expire(false, false).has_value());  // idle again
}

// The table shows the rules. With the delay on and a non-empty playlist, an arrival under 300 ms
// after creation joins the playlist and leaves the timer and pending list alone. An empty playlist
// makes it collected instead. With the delay off, the time since creation is ignored and the timer
// starts at 0 ms.
TEST_F(OpenBatchTest, RoutesByTimeSinceCreationPlaylistAndDelaySetting) {
    struct Case {
        std::uint64_t sinceCreate;
        bool playlistEmpty;
        bool disableDelay;
        ArrivalRoute route;
        int timerMs;  // -1: timer untouched
    };
    const Case cases[] = {
        {100, false, false, ArrivalRoute::JoinedPlaylist, -1},  // start-up burst
        {299, false, false, ArrivalRoute::JoinedPlaylist, -1},
        {300, false, false, ArrivalRoute::Collected, 300},  // 300 is no longer "below 300"
        {100, true, false, ArrivalRoute::Collected, 300},   // nothing to join
        {100, false, true, ArrivalRoute::Collected, 0},     // no burst rule without the delay
        {5000, false, true, ArrivalRoute::Collected, 0},
    };
    // A real file on disk, because the batches below get no expander from the test and the arrival
    // needs an existing path to report.
    test::TempDir dir;
    const std::string file = (dir / "song.mp3").string();
    test::WriteFile(file, "x");
    for (const Case& c : cases) {
        FakeTimer caseTimer;
        OpenBatch fresh(clock, caseTimer);
        // Each case records its own creation time from the shared clock, so `sinceCreate` is
        // measured from that case's own creation.
        const std::uint64_t created = clock.now;
        fresh.markWindowCreated();
        clock.now = created + c.sinceCreate;
        const Arrival arrival = fresh.receive(file, c.playlistEmpty, c.disableDelay);
        SCOPED_TRACE(c.sinceCreate);
        EXPECT_EQ(arrival.route, c.route);
        EXPECT_EQ(arrival.entries, (std::vector<std::string>{file}));
        if (c.timerMs < 0) {
            EXPECT_TRUE(caseTimer.starts.empty());
            EXPECT_TRUE(fresh.pending().empty());
        } else {
            EXPECT_EQ(caseTimer.starts, (std::vector<int>{c.timerMs}));
        }
    }
}

// Both the missing path and the empty path are dropped before any timer start. With nothing
// pending, expiry gives nothing even with both flags set.
TEST_F(OpenBatchTest, MissingPathIsDroppedWithoutTouchingTheTimer) {
    EXPECT_EQ(batch.receive("/missing.mp3", false, false).route, ArrivalRoute::Dropped);
    EXPECT_EQ(batch.receive("", false, false).route, ArrivalRoute::Dropped);
    EXPECT_TRUE(timer.starts.empty());
    EXPECT_FALSE(batch.expire(true, true).has_value());
}

// With the delay off, each arrival starts the timer at 0 ms. Each expiry closes the batch
// collected so far, so `/b` and `/c` form the second batch.
TEST_F(OpenBatchTest, WithoutDelayEachIdleExpiryStartsANewBatch) {
    batch.receive("/a.mp3", false, true);
    auto first = batch.expire(false, false);
    batch.receive("/b.mp3", false, true);
    batch.receive("/c.mp3", false, true);
    auto second = batch.expire(false, false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->paths, (std::vector<std::string>{"/a.mp3"}));
    EXPECT_EQ(second->paths, (std::vector<std::string>{"/b.mp3", "/c.mp3"}));
    EXPECT_EQ(timer.starts, (std::vector<int>{0, 0, 0}));
}

// The first expiry flag turns on `useFolder` only when the batch holds one entry; the second flag
// is passed through as `bringToFront`.
TEST_F(OpenBatchTest, LoadFolderAppliesOnlyToASingleCollectedEntry) {
    batch.receive("/a.mp3", false, false);
    auto single = batch.expire(true, true);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->useFolder);
    EXPECT_TRUE(single->bringToFront);

    // A playlist file stands for its entries: three entries, so no folder.
    batch.receive("/list.m3u", false, false);
    // The playlist counts as its three expanded entries, so the folder flag has no effect.
    auto list = batch.expire(true, false);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->useFolder);
    EXPECT_FALSE(list->bringToFront);
    EXPECT_EQ(list->paths, (std::vector<std::string>{"/x.mp3", "/y.mp3", "/z.mp3"}));
}

// An existing object, file or folder, comes back as a one-element list holding the path unchanged,
// spaces and quotes included; a missing one gives an empty list.
TEST(ExistingPathOnly, KeepsExistingObjectsOnly) {
    test::TempDir dir;
    test::WriteFile(dir / "has space 'and quote'.ogg", "x");
    const std::string file = (dir / "has space 'and quote'.ogg").string();
    EXPECT_EQ(ExistingPathOnly(file), (std::vector<std::string>{file}));
    EXPECT_EQ(ExistingPathOnly(dir.path().string()).size(), 1u);  // a folder is an object too
    EXPECT_TRUE(ExistingPathOnly((dir / "gone.ogg").string()).empty());
}

}  // namespace
}  // namespace corvellum
