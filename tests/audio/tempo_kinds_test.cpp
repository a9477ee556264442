// What is particular to each kind: SoundTouch's source-time position and click-free changes,
// Speedy's speed arithmetic, end flush and speech-aware speed-up, Signalsmith's configuration,
// ratio arithmetic and tonality limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/signalsmith_processor.h"
#include "audio/soundtouch_processor.h"
#include "audio/speedy_processor.h"
#include "audio_test_tools.h"
#include "processor_rig.h"
#include "support/temp_dir.h"

namespace corvellum::test {
namespace {

// Checks what is particular to each processor class. SoundTouch is driven through rigs, while
// Speedy and Signalsmith are partly built directly: the test sets values, attaches a buffer source
// and reads back the factors or stretcher settings derived from them. Some tests call static
// helpers such as ConfigFor, OutputFramesFor and TonalityLimitFor with no source at all. Wherever
// a processor is built directly, its values are set before attach, matching the order the rig
// keeps. The speech test runs the espeak-ng command and skips itself when the recording cannot be
// made or read.
TEST(SoundTouchProcessorTest, PositionRunsInSourceTimeWhateverTheTempo) {
    const Samples tone = MakeTone(440.0, 4.0, 44100, 2);
    Rig rig = MakeRig(Variant::kSoundTouch, MakeBufferSource(Share(tone), 2, 44100), 100.0f);
    // One second of output at +100 % is two seconds of the source.
    RenderAll(rig.render, 2, 44100);
    EXPECT_NEAR(rig.processor->positionSeconds(), 2.0, 0.05);
    rig.processor->seek(3.0);
    // A seek sets the position exactly, within 1e-9, not to wherever the buffered output happens
    // to end.
    EXPECT_NEAR(rig.processor->positionSeconds(), 3.0, 1e-9);
    const Rendered rest = RenderAll(rig.render, 2, 44100 * 4);
    // One second of source left at double speed gives about half a second of output: 22050 frames,
    // within 2048.
    EXPECT_NEAR(static_cast<double>(rest.samples.size() / 2), 44100 * 0.5, 2048);
    // Once the source is exhausted, the position lands exactly on the 4 s length.
    EXPECT_NEAR(rig.processor->positionSeconds(), 4.0, 1e-9);
}

TEST(SoundTouchProcessorTest, PreventClickDipsAroundAValueChange) {
    const Samples tone = MakeTone(440.0, 2.0, 44100, 2);
    // The same scenario runs with the option off and then on, and expects opposite results.
    for (bool prevent : {false, true}) {
        TempoOptions options;
        options.soundTouch.preventClick = prevent;
        // Already stretching (tempo +5 %): leaving the neutral path crossfades instead.
        Rig rig = MakeRig(Variant::kSoundTouch, MakeBufferSource(Share(tone), 2, 44100), 5.0f, 0.0f,
                          1.0f, options);
        // Half a second of output comes first, so the pitch change lands mid-stream.
        Rendered first = RenderAll(rig.render, 2, 22050);
        rig.processor->setPitch(7.0f);
        const Rendered second = RenderAll(rig.render, 2, 4096);
        // The quietest stretch right after the change: a dip to silence only with the option.
        float quietest = 1.0f;
        // Slides a 64-frame window over the left channel in steps of 16 and keeps the smallest
        // window peak. A dip to near silence anywhere after the change makes that value small.
        for (size_t i = 0; i + 64 < second.samples.size() / 2; i += 16) {
            float peak = 0.0f;
            for (size_t j = i; j < i + 64; ++j)
                peak = std::max(peak, std::fabs(second.samples[2 * j]));
            quietest = std::min(quietest, peak);
        }
        if (prevent) {
            // With the option on, the change must go almost silent somewhere, yet the output
            // before and after, joined, must have no step above 0.1.
            EXPECT_LT(quietest, 0.05f);
            EXPECT_LT(LargestStep(Concat(first.samples, second.samples), 2), 0.1f);
        } else {
            // With the option off, the tone carries straight through the change: every window
            // keeps a peak above 0.3.
            EXPECT_GT(quietest, 0.3f);
        }
    }
}

TEST(SpeedyProcessorTest, SpeedAndPitchFactorsFollowTheValues) {
    const struct {
        float tempo, rate, pitch, speed, pitchFactor;
    } cases[] = {{0, 1, 0, 1.0f, 1.0f},
                 {200, 1, 12, 3.0f, 2.0f},
                 {200, 2.5f, -12, 6.0f, 0.5f},
                 {-100, 1, 0, 0.1f, 1.0f},
                 {-75, 1, 0, 0.25f, 1.0f}};
    // Each case gets a fresh processor. Its values are set before attach, so attach derives the
    // stream factors from them.
    for (const auto& c : cases) {
        SpeedyProcessor p;
        p.setTempo(c.tempo);
        p.setRate(c.rate);
        p.setPitch(c.pitch);
        ASSERT_TRUE(
            p.attach(MakeBufferSource(Share(MakeTone(440, 0.1, 44100, 2)), 2, 44100), 44100, {}));
        // Speed follows (1 + tempo / 100) × rate: +200 at rate 1 gives 3. At rate 2.5 that product
        // would be 7.5, but 6 is expected. Tempo -100 expects 0.1 and -75 expects 0.25.
        EXPECT_FLOAT_EQ(p.streamSpeed(), c.speed) << c.tempo << " x " << c.rate;
        // The pitch factor is 2^(semitones / 12): +12 gives 2 and -12 gives 0.5.
        EXPECT_FLOAT_EQ(p.streamPitch(), c.pitchFactor) << c.pitch;
    }
}

TEST(SpeedyProcessorTest, EndOfSourcePlaysTheLastSamplesThenEnds) {
    // A tone that stops dead: without the final flush its last tens of milliseconds stay inside.
    const Samples tone = MakeTone(440.0, 1.0, 44100, 2);
    for (Variant v : {Variant::kSpeedyLinear, Variant::kSpeedyNonlinear}) {
        Rig rig = MakeRig(v, MakeBufferSource(Share(tone), 2, 44100), 100.0f);
        const Rendered out = RenderAll(rig.render, 2, 44100 * 2);
        EXPECT_TRUE(out.ended);
        // A 1 s tone at +100 % should give 22050 audible frames. The 256-frame tolerance means
        // losing the final tens of milliseconds fails.
        EXPECT_NEAR(static_cast<double>(AudibleFrames(out.samples, 2)), 22050.0, 256.0)
            << VariantName(v);
    }
}

// Reads a recording from espeak-ng: words with pauses between them.
bool SpeakToWav(const std::filesystem::path& wav) {
    // The path is wrapped in single quotes and stderr is discarded. Any nonzero exit status,
    // including a missing command, counts as failure.
    const std::string command =
        "espeak-ng -s 170 -w '" + wav.string() +
        "' 'The quick brown fox jumps over the lazy dog. Then it rests, and waits. "
        "Pauses between words and sentences, in speech, can go faster.' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Frames in 10 ms windows whose level stays under the threshold.
std::int64_t PauseFrames(const Samples& mono, int rate) {
    // Each window is 10 ms, which is 441 frames at 44.1 kHz. A trailing partial window is never
    // counted.
    const int window = rate / 100;
    std::int64_t quiet = 0;
    for (size_t i = 0; i + window <= mono.size(); i += window) {
        float peak = 0.0f;
        for (int j = 0; j < window; ++j) peak = std::max(peak, std::fabs(mono[i + j]));
        // A window counts as pause only if even its loudest sample stays under 0.01.
        if (peak < 0.01f) quiet += window;
    }
    return quiet;
}

TEST(SpeedyProcessorTest, NonlinearSpeedUpShortensPausesMoreThanLinear) {
    TempDir dir;
    Samples speech;
    int channels = 0, rate = 0;
    if (!SpeakToWav(dir / "speech.wav") ||
        !ReadWav(dir / "speech.wav", &speech, &channels, &rate)) {
        GTEST_SKIP() << "espeak-ng is not available";
    }
    // PauseFrames treats the samples as mono, so the recording must have exactly one channel.
    ASSERT_EQ(channels, 1);
    auto shared = Share(speech);
    // Both processors read the same shared buffer. The linear rig is a temporary that lives only
    // until RenderAll returns.
    const Rendered linear =
        RenderAll(MakeRig(Variant::kSpeedyLinear, MakeBufferSource(shared, 1, rate), 100.0f).render,
                  1, static_cast<std::int64_t>(speech.size()));
    Rig nonlinearRig =
        MakeRig(Variant::kSpeedyNonlinear, MakeBufferSource(shared, 1, rate), 100.0f);
    const Rendered nonlinear =
        RenderAll(nonlinearRig.render, 1, static_cast<std::int64_t>(speech.size()));
    const std::int64_t linearPauses = PauseFrames(linear.samples, rate);
    const std::int64_t nonlinearPauses = PauseFrames(nonlinear.samples, rate);
    // Prints the counts so the ratio can be seen on every run, not only on failure.
    std::printf("speech %zu frames; linear %zu (pauses %lld), nonlinear %zu (pauses %lld)\n",
                speech.size(), linear.samples.size(), static_cast<long long>(linearPauses),
                nonlinear.samples.size(), static_cast<long long>(nonlinearPauses));
    // Nonlinear speed-up must cut pause time to under three quarters of the linear result, while
    // keeping no more audible frames than linear does.
    EXPECT_LT(nonlinearPauses, linearPauses * 3 / 4);
    EXPECT_LE(AudibleFrames(nonlinear.samples, 1), AudibleFrames(linear.samples, 1));
}

TEST(SignalsmithProcessorTest, PresetsConfigureBlockIntervalAndSplit) {
    const struct {
        int preset;
        float rate;
        int block, interval;
        bool split;
    } cases[] = {{0, 44100, 5292, 1323, false},
                 {1, 44100, 4410, 1764, true},
                 {0, 48000, 5760, 1440, false},
                 {1, 8000.5f, 800, 320, true}};
    for (const auto& c : cases) {
        // Preset 0 expects a 120 ms block and a 30 ms interval. Preset 1 expects 100 ms and 40 ms,
        // with split computation. At 8000.5 Hz, a fractional rate must still give 800 and 320.
        const SignalsmithConfig config = SignalsmithProcessor::ConfigFor(c.preset, c.rate);
        EXPECT_EQ(config.blockSamples, c.block);
        EXPECT_EQ(config.intervalSamples, c.interval);
        EXPECT_EQ(config.splitComputation, c.split);
    }
    SignalsmithProcessor p;
    // Passing preset 1 through attach must reach the stretcher itself, not just ConfigFor's
    // result.
    ASSERT_TRUE(p.attach(MakeBufferSource(Share(MakeTone(440, 0.2, 44100, 2)), 2, 44100), 44100,
                         {.preset = 1, .tonalityLimit = 0}));
    EXPECT_EQ(p.stretcher().blockSamples(), 4410);
    EXPECT_EQ(p.stretcher().intervalSamples(), 1764);
    EXPECT_TRUE(p.stretcher().splitComputation());
}

TEST(SignalsmithProcessorTest, OutputFramesFollowTheRatio) {
    const struct {
        int in;
        float tempo, rate;
        int out;
    } cases[] = {{1024, 0, 1, 1024},     {1024, 200, 1, 341},    {1024, -75, 1, 4096},
                 {1024, 0, 20, 102},     {1024, -100, 1, 10240}, {1, 200, 1, 1},
                 {1024, 100, 0.5f, 1024}};
    for (const auto& c : cases) {
        // Output is the input divided by the speed. 1024 frames at +200 is 341.3, expected as 341.
        // Tempo -75 gives 4096 and -100 gives 10240. Rate 20 expects 102, the figure a factor of
        // 10 gives. One input frame at +200 still yields 1. Tempo +100 at rate 0.5 cancels out to
        // 1024.
        EXPECT_EQ(SignalsmithProcessor::OutputFramesFor(c.in, c.tempo, c.rate), c.out)
            << c.in << " at " << c.tempo << " x " << c.rate;
    }
}

TEST(SignalsmithProcessorTest, TonalityLimitReachesTheStretcherAndSurvivesSeek) {
    // The limit becomes a fraction of the sample rate: 8000 Hz at 48 kHz is 1/6, and a limit of 0
    // stays 0.
    EXPECT_NEAR(SignalsmithProcessor::TonalityLimitFor(8000, 48000.0f), 0.16667f, 1e-4);
    EXPECT_EQ(SignalsmithProcessor::TonalityLimitFor(0, 48000.0f), 0.0f);
    SignalsmithProcessor p;
    p.setPitch(5.0f);
    ASSERT_TRUE(p.attach(MakeBufferSource(Share(MakeTone(440, 2.0, 48000, 2)), 2, 48000), 48000,
                         {.preset = 0, .tonalityLimit = 8000}));
    EXPECT_NEAR(p.stretcher().tonalityLimit(), 0.16667f, 1e-4);
    EXPECT_FLOAT_EQ(p.stretcher().transposeSemitones(), 5.0f);
    // The seek must keep both the tonality limit and the +5 semitone transpose that was set before
    // attach.
    p.seek(1.0);
    EXPECT_NEAR(p.stretcher().tonalityLimit(), 0.16667f, 1e-4);
    EXPECT_FLOAT_EQ(p.stretcher().transposeSemitones(), 5.0f);
}

TEST(SignalsmithProcessorTest, PrimingLinesTheFirstSampleUpWithTheSource) {
    // 0.25 s of silence, then a tone: the onset must come out where it went in.
    const Samples input = Concat(Samples(44100 / 4 * 2, 0.0f), MakeTone(440.0, 1.0, 44100, 2));
    for (Variant v : {Variant::kSignalsmith, Variant::kSignalsmithCheaper}) {
        Rig rig = MakeRig(v, MakeBufferSource(Share(input), 2, 44100));
        const Rendered out = RenderAll(rig.render, 2, 44100 * 3);
        // Counts left-channel frames until the first sample reaches 0.1.
        std::int64_t onset = 0;
        while (onset * 2 < static_cast<std::int64_t>(out.samples.size()) &&
               std::fabs(out.samples[onset * 2]) < 0.1f) {
            ++onset;
        }
        // The onset should land at 11025 frames, the length of the 0.25 s of silence, within 1024.
        EXPECT_NEAR(static_cast<double>(onset), 44100 / 4, 1024) << VariantName(v);
    }
}

}  // namespace
}  // namespace corvellum::test
