// Playing streams end to end: what reaches the device, rate changes, syncs and the effect chain.
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/output.h"
#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::Audio;
using corvellum::test::EstimateFrequency;
using corvellum::test::MakeTone;

// Plays a one-second 1 kHz stereo tone through the file output, then checks that the stream
// position, the written frame count and the measured pitch all match the source. Afterwards the
// source handle is expected to be invalid, because freeing the stream freed its source too.
TEST_F(EngineTest, ToneComesOutAtItsFrequencyAndLength) {
    auto wav = writeWav("tone.wav", MakeTone(1000, 1.0, 44100, 2));
    StartFileOutput();
    Handle source = CreateFileSource(wav.string(), 0);
    ASSERT_NE(source, 0u) << LastError();
    Handle stream = CreateSourceStream(source);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    // The position after the natural end is the full 44100 frames, so no frame was dropped or
    // added at the end.
    EXPECT_EQ(GetPositionFrames(stream), 44100);
    EXPECT_TRUE(FreeStream(stream));
    Audio out = StopAndReadOutput();
    EXPECT_EQ(out.frames(), 44100u);
    EXPECT_NEAR(EstimateFrequency(out), 1000.0, 5.0);
    // The source went with its stream.
    EXPECT_EQ(GetLengthFrames(source), -1);
    EXPECT_EQ(LastError(), kErrorHandle);
}

// A 1 kHz mono tone with the frequency attribute set to 88200 Hz is consumed twice as fast. One
// second of source gives about 44100 / 2 = 22050 output frames, heard at 2 × 1000 = 2000 Hz.
TEST_F(EngineTest, DoubleFrequencyHalvesDurationAndDoublesPitch) {
    auto wav = writeWav("tone.wav", MakeTone(1000, 1.0, 44100, 1));
    StartFileOutput();
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    ASSERT_NE(stream, 0u);
    // Set before Play, so the whole stream runs at the doubled rate.
    ASSERT_TRUE(SetAttribute(stream, Attribute::kFrequency, 88200));
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    FreeStream(stream);
    Audio out = StopAndReadOutput();
    EXPECT_NEAR(double(out.frames()), 22050.0, 100.0);
    EXPECT_NEAR(EstimateFrequency(out), 2000.0, 20.0);
}

// A 0.5 s tone at 48000 Hz is 24000 source frames. At the 44100 Hz mix rate it must come out as
// about 0.5 × 44100 = 22050 frames, with the pitch still 1000 Hz.
TEST_F(EngineTest, SourceAtAnotherRateIsResampledToTheMixRate) {
    auto wav = writeWav("tone48.wav", MakeTone(1000, 0.5, 48000, 1));
    StartFileOutput();
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    FreeStream(stream);
    Audio out = StopAndReadOutput();
    EXPECT_NEAR(double(out.frames()), 22050.0, 100.0);
    EXPECT_NEAR(EstimateFrequency(out), 1000.0, 10.0);
}

// Two end syncs are set and the second is removed before playback. Only the first may ever fire,
// and only once, even after a rejected replay.
TEST_F(EngineTest, EndSyncFiresOnceAndRemovedSyncNever) {
    auto wav = writeWav("tone.wav", MakeTone(440, 0.5));
    StartFileOutput();
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    std::atomic<int> ends{0}, removed{0};
    ASSERT_NE(SetSync(
                  stream, SyncKind::kEnd, [&] { ++ends; }, false),
              0u);
    const std::uint32_t gone = SetSync(
        stream, SyncKind::kEnd, [&] { ++removed; }, true);
    ASSERT_TRUE(RemoveSync(stream, gone));
    // The id no longer exists after the first removal, so removing it again fails.
    EXPECT_FALSE(RemoveSync(stream, gone));
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    // The 100 ms sleep after WaitForEnd gives a duplicate firing, or a firing of the removed sync,
    // time to show up before the counts are read.
    EXPECT_TRUE(WaitForEnd(ends));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(removed.load(), 0);
    // An ended stream does not start again (and does not end again).
    EXPECT_FALSE(Play(stream));
    EXPECT_EQ(LastError(), kErrorEnded);
    // Waits again after the rejected Play, so a late second end would still be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ends.load(), 1);
    FreeStream(stream);
}

TEST_F(EngineTest, DspChainRunsByPriorityAndCanBeRemoved) {
    StartFileOutput();
    std::atomic<int> produced{0};
    // Yields exactly 4410 frames of 0.25. The call that completes them ORs kProcEnd into its
    // returned frame count.
    Handle stream = CreateProcStream(44100, 1, [&](float* out, int frames) {
        // Clips the request to what is left of the 4410 frames, so the last call may return fewer
        // frames than were asked for.
        const int n = std::min(frames, 4410 - produced.load());
        for (int i = 0; i < n; ++i) out[i] = 0.25f;
        produced += n;
        return produced.load() >= 4410 ? (n | kProcEnd) : n;
    });
    ASSERT_NE(stream, 0u);
    std::mutex m;
    std::vector<char> order;
    // Added low priority first: order of adding must not matter.
    ASSERT_NE(AddDsp(stream, 1,
                     [&](float* s, int n, int ch, int) {
                         for (int i = 0; i < n * ch; ++i) s[i] += 0.1f;
                         // The mutex guards order, which is appended from the callbacks and read
                         // by the test body at the end.
                         std::lock_guard l(m);
                         order.push_back('b');
                     }),
              0u);
    // Priority 5 doubles the samples. The expected 0.6 shows it runs before the priority 1 add,
    // although it was added second.
    ASSERT_NE(AddDsp(stream, 5,
                     [&](float* s, int n, int ch, int) {
                         for (int i = 0; i < n * ch; ++i) s[i] *= 2.0f;
                         std::lock_guard l(m);
                         order.push_back('a');
                     }),
              0u);
    // Priority 9 would zero the buffer before the other two run. If its removal had no effect, the
    // output would read 0 * 2 + 0.1 = 0.1 instead of 0.6.
    const std::uint32_t removed =
        AddDsp(stream, 9, [](float* s, int n, int ch, int) { std::fill(s, s + n * ch, 0.0f); });
    ASSERT_TRUE(RemoveDsp(stream, removed));
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    FreeStream(stream);
    Audio out = StopAndReadOutput();
    ASSERT_EQ(out.frames(), 4410u);
    EXPECT_NEAR(out.samples[0], 0.6f, 1e-6);  // (0.25 * 2) + 0.1, not (0.25 + 0.1) * 2
    EXPECT_NEAR(out.samples.back(), 0.6f, 1e-6);
    std::lock_guard l(m);
    ASSERT_GE(order.size(), 2u);
    // Each processed block records 'a' then 'b', so even indices must be 'a' and odd ones 'b'. The
    // i + 1 < size bound skips a trailing unpaired entry.
    for (std::size_t i = 0; i + 1 < order.size(); i += 2) {
        EXPECT_EQ(order[i], 'a');
        EXPECT_EQ(order[i + 1], 'b');
    }
}

// On a real-time output, the position frozen by Pause must stay fixed for 200 ms, a second Pause
// must fail, and Play must resume from that position.
TEST_F(EngineTest, PauseKeepsPositionAndPlayResumes) {
    StartFileOutput(false);  // real time, so there is time to pause
    std::atomic<long> pulled{0};
    Handle stream = CreateProcStream(44100, 2, [&](float* out, int frames) {
        std::fill(out, out + frames * 2, 0.1f);
        pulled += frames;
        return frames;
    });
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(IsActive(stream), ActiveState::kPlaying);
    ASSERT_TRUE(Pause(stream));
    EXPECT_EQ(IsActive(stream), ActiveState::kPaused);
    const std::int64_t paused = GetPositionFrames(stream);
    // 300 ms at 44100 Hz is about 13230 frames. Requiring only more than 4410 leaves room for
    // start-up latency.
    EXPECT_GT(paused, 44100 / 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(GetPositionFrames(stream), paused);
    EXPECT_FALSE(Pause(stream));
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(GetPositionFrames(stream), paused);
    FreeStream(stream);
}

// A stream played while the update thread is busy elsewhere (a slow decoder, a loaded machine):
// the device asks for its frames before the first fill. That is the start of playback, not a
// stall; once filled it plays.
TEST_F(EngineTest, PlayIsNotAStallBeforeTheFirstFill) {
    StartFileOutput(false);
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    const Handle fresh = CreateProcStream(44100, 2, [](float* out, int frames) {
        std::fill(out, out + frames * 2, 0.1f);
        return frames;
    });
    // Keeps the update thread inside its fill for up to 5 s while `hold` is set.
    const Handle busy = CreateProcStream(44100, 2, [&](float* out, int frames) {
        // held tells the test that the update thread has entered this fill with hold set, so it is
        // blocked before the other stream is played.
        if (hold.load()) held = true;
        // 2500 sleeps of 2 ms bound the hold to 5 s. Clearing hold ends the loop at the next
        // check.
        for (int i = 0; i < 2500 && hold.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::fill(out, out + frames * 2, 0.0f);
        return frames;
    });
    ASSERT_TRUE(Play(busy));
    hold = true;
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    // fresh is played only once the update thread is stuck, so its ring is still empty when the
    // device first asks for frames.
    ASSERT_TRUE(Play(fresh));
    // Many device periods go by with the new stream's ring still empty.
    std::vector<ActiveState> seen;
    // 100 polls 5 ms apart span about half a second. Any state other than playing is recorded.
    for (int i = 0; i < 100; ++i) {
        const ActiveState state = IsActive(fresh);
        if (state != ActiveState::kPlaying) seen.push_back(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Cleared before the checks, so the busy fill returns and fresh can receive its first frames.
    hold = false;
    // gtest evaluates the streamed message only when the expectation fails, so seen.front() is
    // read only when seen is not empty.
    EXPECT_TRUE(seen.empty()) << "first state other than playing: " << int(seen.front());
    EXPECT_TRUE(WaitFor([&] { return GetPositionFrames(fresh) > 0; }));
    FreeStream(fresh);
    FreeStream(busy);
}

// A 0.5 s tone on a real-time file output must take more than 0.4 s of wall-clock time to play.
TEST_F(EngineTest, RealTimeFileDeviceTakesRealTime) {
    auto wav = writeWav("tone.wav", MakeTone(1000, 0.5, 44100, 1));
    StartFileOutput(false);
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream, 5));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(took, 0.4);
    FreeStream(stream);
    Audio out = StopAndReadOutput();
    // A real-time device plays silence before the stream is queued and after it ends.
    auto& s = out.samples;
    while (!s.empty() && s.back() == 0.0f) s.pop_back();
    auto first = std::find_if(s.begin(), s.end(), [](float v) { return v != 0.0f; });
    // Erases the leading zeros, rounded down to an even sample count so whole two-sample frames
    // are kept. For example, a first non-zero at sample 7 erases 7 - 7 % 2 = 6 samples.
    s.erase(s.begin(), first - (first - s.begin()) % 2);
    // With silence trimmed from both ends, about 0.5 × 44100 = 22050 frames of tone remain.
    EXPECT_NEAR(double(out.frames()), 22050.0, 50.0);
    EXPECT_NEAR(EstimateFrequency(out), 1000.0, 10.0);
}

// With the environment variable set to "null", the output is started, a device loss is simulated,
// and the stream must keep playing. Its position must keep growing past the value read before the
// loss, and CurrentDevice() must then report -1.
TEST_F(EngineTest, LostDeviceFallsBackToDefaultKeepingPosition) {
    setenv("CORVELLUM_AUDIO_DEVICE", "null", 1);
    StartFileOutput(false);
    Handle stream = CreateProcStream(44100, 1, [](float* out, int frames) {
        std::fill(out, out + frames, 0.0f);
        return frames;
    });
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::int64_t before = GetPositionFrames(stream);
    SimulateDeviceLossForTest();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CurrentDevice(), -1);
    EXPECT_EQ(IsActive(stream), ActiveState::kPlaying);
    EXPECT_GT(GetPositionFrames(stream), before);
    FreeStream(stream);
    // Unset so later tests start the output without the variable.
    unsetenv("CORVELLUM_AUDIO_DEVICE");
}

// An empty file path, a path whose directories do not exist and index 9999 are each refused. A
// second start of an already started output fails with kErrorAlready.
TEST_F(EngineTest, OutputStartsOnceAndRejectsUnknownDevices) {
    OutputConfig config;
    EXPECT_FALSE(InitOutputByName("file:", config));
    EXPECT_EQ(LastError(), kErrorDevice);
    EXPECT_FALSE(InitOutputByName("file:" + (dir_ / "no/such/dir/x.wav").string(), config));
    EXPECT_FALSE(InitOutput(9999, config));
    EXPECT_EQ(LastError(), kErrorDevice);
    ASSERT_TRUE(InitOutputByName("null", config));
    EXPECT_FALSE(InitOutputByName("null", config));
    EXPECT_EQ(LastError(), kErrorAlready);
    // "null" is always listed, after the server's devices.
    auto devices = ListDevices();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.back().name, "null");
    EXPECT_EQ(DeviceName(devices.back().index), "null");
    // Index 0 is expected to give an empty name.
    EXPECT_EQ(DeviceName(0), "");
}

// No output has been started here, so Play must fail with kErrorInit even though the stream itself
// was created.
TEST_F(EngineTest, StreamNeedsStartedOutputToPlay) {
    Handle stream = CreateProcStream(44100, 1, [](float*, int) { return 0; });
    ASSERT_NE(stream, 0u);
    EXPECT_FALSE(Play(stream));
    EXPECT_EQ(LastError(), kErrorInit);
    FreeStream(stream);
}

}  // namespace
}  // namespace corvellum::engine::test
