// A procedure queued behind a playing stream continues it sample for sample: one sine split in
// two halves, played as a stream and its continuation, comes out of the "file:" device as one
// sine, across rate and channel-count changes.
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine_test_util.h"
#include "support/sine_fit.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::Audio;
using corvellum::test::Heard;
using corvellum::test::Measure;

constexpr double kHz = 441.0;
constexpr double kPhase = 1.0;      // radians at t = 0, so the tone starts well away from 0
constexpr double kAmplitude = 0.8;  // before the halving effect below
constexpr int kMixRate = 44100;     // the output's default rate

Audio SinePiece(int rate, int channels, std::int64_t first, std::int64_t count) {
    return corvellum::test::SinePiece(rate, channels, first, count, kHz, kAmplitude, kPhase);
}

// A procedure that plays `audio` and ends with its last frame.
StreamProc Player(const Audio& audio) {
    auto data = std::make_shared<Audio>(audio);
    auto at = std::make_shared<std::size_t>(0);
    return [data, at](float* out, int frames) {
        const std::size_t left = data->frames() - *at;
        const std::size_t n = std::min<std::size_t>(std::size_t(frames), left);
        std::copy_n(data->samples.begin() + std::ptrdiff_t(*at * data->channels),
                    n * data->channels, out);
        *at += n;
        return int(n) | (*at == data->frames() ? kProcEnd : 0);
    };
}

struct GaplessCase {
    const char* name;
    int rate1, channels1, rate2, channels2;
    double speed;      // playback-rate factor set on the stream before it plays
    double tolerance;  // largest allowed distance from the fitted sine
    double maxShift;   // largest allowed shift of the second half, in output frames
};

class GaplessTest : public EngineTest, public ::testing::WithParamInterface<GaplessCase> {};

// A missing or doubled frame shifts the second half by a whole frame; the resampler, where one
// runs, may place it a small fraction of a frame off and adds a little noise.
const GaplessCase kCases[] = {
    {"SameRateStereo", 44100, 2, 44100, 2, 1.0, 1e-4, 0.01},
    {"MonoThenStereo", 44100, 1, 44100, 2, 1.0, 1e-4, 0.01},
    {"StereoThenMono", 44100, 2, 44100, 1, 1.0, 1e-4, 0.01},
    {"Rate44To48", 44100, 2, 48000, 2, 1.0, 1e-3, 0.1},
    {"Rate48To44", 48000, 2, 44100, 2, 1.0, 1e-3, 0.1},
    {"Rate48MonoTo44Stereo", 48000, 1, 44100, 2, 1.0, 1e-3, 0.1},
    {"FasterRate44To48", 44100, 2, 48000, 2, 1.25, 1e-3, 0.1},
};

TEST_P(GaplessTest, TwoHalvesOfOneSineComeOutAsOneSine) {
    const GaplessCase& k = GetParam();
    StartFileOutput();
    // About half a second each, split at 151/300 s: a frame boundary at both 44.1 and 48 kHz
    // (so the halves meet exactly) and not a multiple of any block size.
    const std::int64_t n1 = std::int64_t(k.rate1) * 151 / 300;
    const double t1 = double(n1) / k.rate1;
    const std::int64_t first2 = std::int64_t(k.rate2) * 151 / 300;
    ASSERT_EQ(first2 * 300, std::int64_t(k.rate2) * 151);
    const std::int64_t n2 = k.rate2 / 2;
    const Audio a = SinePiece(k.rate1, k.channels1, 0, n1);
    const Audio b = SinePiece(k.rate2, k.channels2, first2, n2);

    const Handle stream = CreateProcStream(k.rate1, k.channels1, Player(a));
    ASSERT_NE(stream, 0u);
    // An effect on the stream must act on the continuation as well.
    ASSERT_NE(AddDsp(stream, 0,
                     [](float* x, int frames, int channels, int) {
                         for (int i = 0; i < frames * channels; ++i) x[i] *= 0.5f;
                     }),
              0u);
    if (k.speed != 1.0) {
        ASSERT_TRUE(SetAttribute(stream, Attribute::kFrequency, float(k.rate1 * k.speed)));
    }
    ASSERT_TRUE(QueueNextProc(stream, k.rate2, k.channels2, Player(b)));
    ASSERT_TRUE(HasQueuedProc(stream));
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    EXPECT_FALSE(HasQueuedProc(stream));
    // The position is on the continuation's own timeline, which it played to its end.
    EXPECT_EQ(GetPositionFrames(stream), n2);
    const Audio out = StopAndReadOutput();
    ASSERT_EQ(out.sampleRate, kMixRate);
    ASSERT_EQ(out.channels, 2);

    const double hz = kHz * k.speed;
    const double w = 2 * std::numbers::pi * hz / kMixRate;
    const auto junction = std::int64_t(std::llround(t1 / k.speed * kMixRate));
    const Heard h = Measure(out, hz, junction);
    ASSERT_GE(h.onset, 0) << "nothing was heard";
    const double level = kAmplitude * 0.5;
    EXPECT_NEAR(h.before.amplitude, level, 0.01);
    EXPECT_NEAR(h.after.amplitude, level, 0.01) << "the effect must stay on";
    // Away from the junction both halves are the clean sine.
    EXPECT_LT(h.worst, k.tolerance) << "at output frame " << h.worstAt << " of the tone";
    // No frame missing or added: the second half is where the first one leads.
    EXPECT_LT(std::abs(h.shiftFrames), k.maxShift);
    // No click: around the junction no step is larger than the sine's own steepest one.
    EXPECT_LT(h.largestStep, level * w * 1.1);
    // Audible length: both halves, at the playback speed, nothing in between.
    const double seconds = (t1 + double(n2) / k.rate2) / k.speed;
    EXPECT_NEAR(double(h.last - h.onset + 1), seconds * kMixRate, 0.002 * kMixRate);
}

INSTANTIATE_TEST_SUITE_P(Pairs, GaplessTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ContinuationAnnouncesItselfOnceBeforeTheEnd) {
    StartFileOutput();
    const Audio a = SinePiece(44100, 2, 0, 4410);
    const Audio b = SinePiece(44100, 2, 4410, 4410);
    const Handle stream = CreateProcStream(44100, 2, Player(a));
    ASSERT_NE(stream, 0u);
    // Order of events as the engine thread ran them: 1 = continuation heard, 2 = end.
    auto events = std::make_shared<std::atomic<int>>(0);
    auto nextCount = std::make_shared<std::atomic<int>>(0);
    auto endAfterNext = std::make_shared<std::atomic<bool>>(false);
    ASSERT_NE(SetSync(
                  stream, SyncKind::kNextStarted, [=] { nextCount->fetch_add(1); }, false),
              0u);
    ASSERT_NE(SetSync(
                  stream, SyncKind::kEnd,
                  [=] {
                      endAfterNext->store(nextCount->load() == 1);
                      events->fetch_add(1);
                  },
                  false),
              0u);
    ASSERT_TRUE(QueueNextProc(stream, 44100, 2, Player(b)));
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    EXPECT_TRUE(WaitForEnd(*events));
    EXPECT_EQ(nextCount->load(), 1);
    EXPECT_EQ(events->load(), 1);
    EXPECT_TRUE(endAfterNext->load());
}

// A recording keeps the layout it was started with: a mono continuation is written to both
// channels of a stereo file, and a stereo one folded into a mono file.
TEST_F(EngineTest, RecordingKeepsItsChannelCountAcrossTheContinuation) {
    for (const auto& [first, second] : {std::pair{2, 1}, std::pair{1, 2}}) {
        StartFileOutput();
        const std::int64_t n1 = 22050, n2 = 22050;
        const Handle stream =
            CreateProcStream(44100, first, Player(SinePiece(44100, first, 0, n1)));
        ASSERT_NE(stream, 0u);
        const auto recording = dir_ / ("rec" + std::to_string(first) + ".wav");
        ASSERT_NE(StartEncoder(stream, EncoderKind::kWav, "", recording.string()), 0u);
        ASSERT_TRUE(QueueNextProc(stream, 44100, second, Player(SinePiece(44100, second, n1, n2))));
        ASSERT_TRUE(Play(stream));
        ASSERT_TRUE(WaitUntilStopped(stream));
        ASSERT_TRUE(FreeStream(stream));
        StopAndReadOutput();
        Audio rec;
        ASSERT_TRUE(corvellum::test::ReadWav(recording, &rec));
        EXPECT_EQ(rec.channels, first);
        EXPECT_EQ(rec.frames(), std::size_t(n1 + n2));
        // The file starts with the tone itself: no fade, so the onset is the first frame.
        const Heard h = Measure(rec, kHz, n1);
        EXPECT_LT(h.worst, 1e-3) << first << " then " << second << ", at frame " << h.worstAt;
        EXPECT_LT(std::abs(h.shiftFrames), 0.01);
    }
}

TEST_F(EngineTest, ClearedContinuationLetsTheStreamEndAfterItsOwnFrames) {
    StartFileOutput();
    const Audio a = SinePiece(44100, 2, 0, 22050);
    const Handle stream = CreateProcStream(44100, 2, Player(a));
    auto nextCount = std::make_shared<std::atomic<int>>(0);
    ASSERT_NE(SetSync(
                  stream, SyncKind::kNextStarted, [=] { nextCount->fetch_add(1); }, false),
              0u);
    ASSERT_TRUE(QueueNextProc(stream, 48000, 1, Player(SinePiece(48000, 1, 0, 48000))));
    ASSERT_TRUE(ClearQueuedProc(stream));
    EXPECT_FALSE(ClearQueuedProc(stream));
    EXPECT_EQ(LastError(), kErrorNotAvailable);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    EXPECT_EQ(nextCount->load(), 0);
    EXPECT_EQ(GetPositionFrames(stream), 22050);
    const Heard h = Measure(StopAndReadOutput(), kHz, 11025);
    EXPECT_NEAR(double(h.last - h.onset + 1), 22050.0, 0.002 * kMixRate);
}

TEST_F(EngineTest, QueueingIsRefusedWhereItCannotContinue) {
    StartFileOutput();
    const auto path = writeWav("a.wav", SinePiece(44100, 2, 0, 4410));
    const Handle source = CreateFileSource(path.string(), kSourceDefault);
    ASSERT_NE(source, 0u);
    const Handle sourceStream = CreateSourceStream(source);
    ASSERT_NE(sourceStream, 0u);
    EXPECT_FALSE(QueueNextProc(sourceStream, 44100, 2, Player(SinePiece(44100, 2, 0, 10))));
    EXPECT_EQ(LastError(), kErrorNotAvailable);

    const Handle stream = CreateProcStream(44100, 2, Player(SinePiece(44100, 2, 0, 441)));
    EXPECT_FALSE(QueueNextProc(stream, 0, 2, Player(SinePiece(44100, 2, 0, 10))));
    EXPECT_EQ(LastError(), kErrorParam);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    EXPECT_FALSE(QueueNextProc(stream, 44100, 2, Player(SinePiece(44100, 2, 0, 10))));
    EXPECT_EQ(LastError(), kErrorEnded);
    EXPECT_FALSE(QueueNextProc(source, 44100, 2, Player(SinePiece(44100, 2, 0, 10))));
    EXPECT_EQ(LastError(), kErrorHandle);
}

}  // namespace
}  // namespace corvellum::engine::test
