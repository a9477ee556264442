// Decoding sources: exact positions and seeks, lengths, bad input and handle misuse.
#include <cmath>
#include <vector>

#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::Audio;
using corvellum::test::MakeRamp;
using corvellum::test::MakeTone;
using corvellum::test::RunFfmpeg;

// One second of ramp at 44100 Hz. Its value at frame f is f / kRampFrames, which lets a sample
// that was read name the frame it came from.
constexpr std::size_t kRampFrames = 44100;

TEST_F(EngineTest, PcmSourceSeeksToTheExactFrame) {
    auto wav = writeWav("ramp.wav", MakeRamp(kRampFrames, 44100, 2));
    Handle source = CreateFileSource(wav.string(), 0);
    ASSERT_NE(source, 0u) << LastError();
    ChannelInfo info;
    ASSERT_TRUE(GetChannelInfo(source, &info));
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(GetLengthFrames(source), std::int64_t(kRampFrames));
    EXPECT_DOUBLE_EQ(GetLengthSeconds(source), 1.0);
    // 44100 frames × 2 channels × 4 bytes gives 352800 bytes.
    EXPECT_EQ(GetLengthBytes(source), std::int64_t(kRampFrames) * 2 * 4);

    std::vector<float> buf(2 * 100);
    // Forward past what was decoded, backward, to the very start and to the last frame.
    for (std::int64_t target : {12345, 777, 0, 44099, 30001}) {
        ASSERT_TRUE(SetPositionFrames(source, target));
        EXPECT_EQ(GetPositionFrames(source), target);
        const int got = ReadSource(source, buf.data(), 100);
        ASSERT_GT(got, 0);
        // For the first target this is 12345 / 44100 ≈ 0.2799, so a seek that landed even one
        // frame off would fail.
        EXPECT_FLOAT_EQ(buf[0], float(target) / kRampFrames) << "target " << target;
        // The position advances by exactly the number of frames read.
        EXPECT_EQ(GetPositionFrames(source), target + got);
    }
    // One frame past the end is refused with kErrorPosition, and a negative position is refused
    // too.
    EXPECT_FALSE(SetPositionFrames(source, kRampFrames + 1));
    EXPECT_EQ(LastError(), kErrorPosition);
    EXPECT_FALSE(SetPositionFrames(source, -1));
    // Reading to the end gives exactly the length, then 0.
    ASSERT_TRUE(SetPositionFrames(source, 44000));
    // 44000 + 100 reaches exactly the last frame, 44100, so the next read returns 0.
    EXPECT_EQ(ReadSource(source, buf.data(), 100), 100);
    EXPECT_EQ(ReadSource(source, buf.data(), 100), 0);
    FreeStream(source);
}

// Seeks to 20000 before Play. The output must hold exactly 44100 - 20000 = 24100 frames, start at
// value 20000 / 44100, and have source frame 21000 at output frame 1000.
TEST_F(EngineTest, PlayingStreamStartsExactlyAtTheSetPosition) {
    auto wav = writeWav("ramp.wav", MakeRamp(kRampFrames));
    StartFileOutput();
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    ASSERT_TRUE(SetPositionFrames(stream, 20000));
    EXPECT_EQ(GetPositionFrames(stream), 20000);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    EXPECT_EQ(GetPositionFrames(stream), std::int64_t(kRampFrames));
    FreeStream(stream);
    Audio out = StopAndReadOutput();
    ASSERT_EQ(out.frames(), kRampFrames - 20000);
    EXPECT_FLOAT_EQ(out.samples[0], 20000.0f / kRampFrames);
    EXPECT_FLOAT_EQ(out.samples[2 * 1000], 21000.0f / kRampFrames);
}

// A tone whose frequency rises: every stretch looks different, so a match locates a seek.
Audio MakeChirp(double seconds) {
    Audio a;
    const auto frames = std::size_t(seconds * 44100);
    a.samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = double(f) / 44100;
        // Phase 2π(200t + 400t²) gives a frequency of 200 + 800t Hz, rising from 200 Hz to 2600 Hz
        // over 3 s, at amplitude 0.5 in one channel.
        a.samples[f] = float(0.5 * std::sin(2 * M_PI * (200 * t + 400 * t * t)));
    }
    return a;
}

// The left channel of everything left in the source (a mono file decodes to equal sides).
std::vector<float> ReadAll(Handle source) {
    ChannelInfo info;
    // Returns empty when the info call fails or reports no channels, which keeps the buffer size
    // and the channel stride valid.
    if (!GetChannelInfo(source, &info) || info.channels <= 0) return {};
    std::vector<float> all, buf(std::size_t(4096) * info.channels);
    int got;
    // Reads 4096-frame blocks until ReadSource returns 0 or a negative error, keeping the first
    // sample of each frame.
    while ((got = ReadSource(source, buf.data(), 4096)) > 0) {
        for (int f = 0; f < got; ++f) all.push_back(buf[std::size_t(f) * info.channels]);
    }
    return all;
}

TEST_F(EngineTest, Mp3SeekAndLengthWithinOneFrame) {
    auto wav = writeWav("chirp.wav", MakeChirp(3.0));
    auto mp3 = dir_ / "chirp.mp3";
    ASSERT_TRUE(
        RunFfmpeg({"-i", wav.string(), "-c:a", "libmp3lame", "-b:a", "192k", mp3.string()}));
    Handle source = CreateFileSource(mp3.string(), 0);
    ASSERT_NE(source, 0u) << LastError();
    // 3 × 44100 = 132300 frames. The 1152-frame tolerance is one MPEG-1 Layer III frame, which
    // allows for encoder padding.
    EXPECT_NEAR(double(GetLengthFrames(source)), 3 * 44100.0, 1152);
    const std::vector<float> full = ReadAll(source);
    EXPECT_NEAR(double(full.size()), 3 * 44100.0, 1152);

    const std::int64_t target = 70000;
    ASSERT_TRUE(SetPositionFrames(source, target));
    EXPECT_EQ(GetPositionFrames(source), target);
    const std::vector<float> after = ReadAll(source);
    ASSERT_GE(after.size(), 2048u);
    // Where in the full decode does the audio after the seek best match?
    std::int64_t bestAt = -1;
    double bestErr = 1e30;
    // Slides a window 1500 frames either side of the target and sums absolute differences over
    // every 4th of the first 2048 samples. The offset with the smallest sum is where the seek
    // landed. The window is wider than the 1152 tolerance, so a landing one MP3 frame off is still
    // found.
    for (std::int64_t at = target - 1500; at <= target + 1500; ++at) {
        double err = 0;
        for (int i = 0; i < 2048; i += 4) err += std::fabs(full[at + i] - after[i]);
        // The comma operator updates both the best error and its offset together.
        if (err < bestErr) bestErr = err, bestAt = at;
    }
    EXPECT_LE(std::llabs(bestAt - target), 1152);
    FreeStream(source);
}

// One malformed input, with the error CreateFileSource must report for it.
struct BadFile {
    const char* name;
    std::string bytes;  // written as the file's content
    int error;
};

TEST_F(EngineTest, BadFilesFailWithTheirErrorNumber) {
    Audio tone = MakeTone(440, 0.2);
    auto good = writeWav("good.wav", tone);
    const std::string wavBytes = corvellum::test::ReadFile(good);
    std::string corrupt(20000, '\0');
    // A fixed formula fills 20000 bytes with values 0 to 250, the same on every run.
    for (std::size_t i = 0; i < corrupt.size(); ++i) corrupt[i] = char((i * 7919 + 13) % 251);
    const std::vector<BadFile> cases = {
        {"empty.mp3", "", kErrorFileForm},
        {"text.mp3", "This is not audio, just a note renamed to look like one.\n", kErrorFileForm},
        {"header_only.wav", wavBytes.substr(0, 20), kErrorFileForm},
        {"noise.flac", corrupt, kErrorFileForm},
        {"image.ogg", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'), kErrorFileForm},
    };
    // Each case is written into the temp dir and must be refused with handle 0 and its listed
    // error.
    for (const auto& c : cases) {
        auto path = dir_ / c.name;
        corvellum::test::WriteFile(path, c.bytes);
        EXPECT_EQ(CreateFileSource(path.string(), 0), 0u) << c.name;
        EXPECT_EQ(LastError(), c.error) << c.name;
    }
    EXPECT_EQ(CreateFileSource((dir_ / "missing.mp3").string(), 0), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
    // A directory gives kErrorFileOpen, like a missing file, not a form error.
    EXPECT_EQ(CreateFileSource(dir_.path().string(), 0), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
}

TEST_F(EngineTest, TruncatedAndRenamedFilesStillPlayWhatTheyHold) {
    auto good = writeWav("good.wav", MakeTone(440, 1.0));
    const std::string bytes = corvellum::test::ReadFile(good);
    // A WAV with a wrong extension is recognised by its content.
    auto renamed = dir_ / "renamed.mp3";
    corvellum::test::WriteFile(renamed, bytes);
    Handle a = CreateFileSource(renamed.string(), 0);
    ASSERT_NE(a, 0u) << LastError();
    // The content is decoded in full: 1 s at 44100 Hz is 44100 frames.
    EXPECT_EQ(ReadAll(a).size(), 44100u);
    // Cut in half: the part that is there decodes, then the source ends.
    auto cut = dir_ / "cut.wav";
    // Half the bytes hold about half of the 44100 frames. The 20000 to 23000 bounds allow for the
    // header's share of the bytes.
    corvellum::test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    Handle b = CreateFileSource(cut.string(), 0);
    ASSERT_NE(b, 0u) << LastError();
    const auto got = ReadAll(b).size();
    EXPECT_GT(got, 20000u);
    EXPECT_LT(got, 23000u);
    // A damaged MP3 (bytes in the middle overwritten) decodes to its end without hanging.
    auto mp3 = dir_ / "tone.mp3";
    ASSERT_TRUE(RunFfmpeg({"-i", good.string(), "-c:a", "libmp3lame", mp3.string()}));
    std::string mp3Bytes = corvellum::test::ReadFile(mp3);
    // Overwrites the stretch from a third to a half of the file with bytes that follow the index.
    // Only more than 10000 decoded frames, and a return from ReadAll, are required.
    for (std::size_t i = mp3Bytes.size() / 3; i < mp3Bytes.size() / 2; ++i) mp3Bytes[i] = char(i);
    corvellum::test::WriteFile(mp3, mp3Bytes);
    Handle c = CreateFileSource(mp3.string(), 0);
    ASSERT_NE(c, 0u) << LastError();
    EXPECT_GT(ReadAll(c).size(), 10000u);
    // FreeStream also frees plain sources, and each of the three must succeed.
    for (Handle h : {a, b, c}) EXPECT_TRUE(FreeStream(h));
}

// After its stream is freed, every call on the old handle fails with kErrorHandle or a sentinel:
// IsActive gives kStopped, the position is -1 and SetSync returns 0. Handle 0 and an arbitrary
// number are refused the same way.
TEST_F(EngineTest, FreedAndStaleHandlesAreErrorsNotCrashes) {
    auto wav = writeWav("tone.wav", MakeTone(440, 0.2));
    Handle source = CreateFileSource(wav.string(), 0);
    Handle stream = CreateSourceStream(source);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(FreeStream(stream));
    EXPECT_FALSE(FreeStream(stream));
    EXPECT_EQ(LastError(), kErrorHandle);
    EXPECT_EQ(IsActive(stream), ActiveState::kStopped);
    EXPECT_EQ(LastError(), kErrorHandle);
    EXPECT_FALSE(Play(stream));
    EXPECT_EQ(GetPositionFrames(stream), -1);
    EXPECT_EQ(SetSync(
                  stream, SyncKind::kEnd, [] {}, true),
              0u);
    EXPECT_FALSE(FreeStream(source));  // freed with its stream
    EXPECT_EQ(LastError(), kErrorHandle);
    float v;
    EXPECT_FALSE(GetAttribute(0, Attribute::kVolume, &v));
    EXPECT_EQ(LastError(), kErrorHandle);
    float buf[8];
    EXPECT_EQ(ReadSource(12345678, buf, 4), -1);
    EXPECT_EQ(LastError(), kErrorHandle);
}

TEST_F(EngineTest, SourceReportsBitrateAndVbr) {
    auto wav = writeWav("tone.wav", MakeTone(440, 2.0, 44100, 2));
    auto cbr = dir_ / "cbr.mp3";
    auto vbr = dir_ / "vbr.mp3";
    ASSERT_TRUE(
        RunFfmpeg({"-i", wav.string(), "-c:a", "libmp3lame", "-b:a", "192k", cbr.string()}));
    // -q:a 2 asks the encoder for variable bitrate, while -b:a 192k above gives a constant one.
    ASSERT_TRUE(RunFfmpeg({"-i", wav.string(), "-c:a", "libmp3lame", "-q:a", "2", vbr.string()}));
    Handle c = CreateFileSource(cbr.string(), 0);
    Handle v = CreateFileSource(vbr.string(), 0);
    ASSERT_NE(c, 0u);
    ASSERT_NE(v, 0u);
    // isVbr starts at -1, so a call that left it unchanged would fail the check for 0.
    float rate = 0, isVbr = -1;
    ASSERT_TRUE(GetAttribute(c, Attribute::kBitrate, &rate));
    EXPECT_NEAR(rate, 192.0f, 1.0f);
    ASSERT_TRUE(GetAttribute(c, Attribute::kVbr, &isVbr));
    EXPECT_EQ(isVbr, 0.0f);
    ASSERT_TRUE(GetAttribute(v, Attribute::kVbr, &isVbr));
    EXPECT_EQ(isVbr, 1.0f);
    FreeStream(c);
    FreeStream(v);
}

}  // namespace
}  // namespace corvellum::engine::test
