// Encoders tapping a playing stream, tags by kind, and the add-on report.
#include <algorithm>
#include <cctype>

#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::MakeTone;
using corvellum::test::RunFfmpeg;

// Tolerance is in frames around the 44100 expected; the lossless cases use 0.
struct EncoderCase {
    EncoderKind kind;
    const char* options;
    const char* file;
    const char* codec;
    double tolerance;  // frames: lossy codecs pad to whole frames
};

// For each encoder, a 1 s stereo tone is played through a fresh file output with the encoder
// attached before Play. The result is decoded back and checked for channels, rate, codec name and
// length.
TEST_F(EngineTest, EveryEncoderWritesAFileFfmpegDecodesToTheRightLength) {
    const EncoderCase cases[] = {
        {EncoderKind::kWav, "", "enc.wav", "pcm_s16le", 0},
        {EncoderKind::kFlac, "", "enc.flac", "flac", 0},
        {EncoderKind::kMp3, "--preset cbr 128", "enc.mp3", "mp3float", 1152 * 2},
        {EncoderKind::kOgg, "--bitrate 128", "enc.ogg", "vorbis", 1024},
    };
    auto wav = writeWav("tone.wav", MakeTone(1000, 1.0, 44100, 2));
    for (const auto& c : cases) {
        // The output is started here and freed at the end of each iteration, so every case begins
        // with a new output.
        StartFileOutput();
        Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
        ASSERT_NE(stream, 0u);
        const auto path = dir_ / c.file;
        Handle encoder = StartEncoder(stream, c.kind, c.options, path.string());
        ASSERT_NE(encoder, 0u) << c.file << " error " << LastError();
        EXPECT_TRUE(IsEncoderActive(encoder));
        ASSERT_TRUE(Play(stream));
        ASSERT_TRUE(WaitUntilStopped(stream));
        // Freeing the stream ends its encoder.
        ASSERT_TRUE(FreeStream(stream));
        // The encoder is inactive once its stream is freed, without StopEncoder having been
        // called.
        EXPECT_FALSE(IsEncoderActive(encoder));
        FreeOutput();

        Handle back = CreateFileSource(path.string(), 0);
        ASSERT_NE(back, 0u) << c.file << " error " << LastError();
        ChannelInfo info;
        ASSERT_TRUE(GetChannelInfo(back, &info));
        EXPECT_EQ(info.channels, 2) << c.file;
        EXPECT_EQ(info.sampleRate, 44100) << c.file;
        EXPECT_EQ(info.codec, c.codec) << c.file;
        // The loop adds up what ReadSource returns until it gives zero or less; the sum is
        // compared with 44100, the tone's frame count.
        std::vector<float> buf(8192);
        std::int64_t total = 0;
        for (int got; (got = ReadSource(back, buf.data(), 4096)) > 0;) total += got;
        // Adding 0.5 turns a zero tolerance into an exact integer match; the MP3 tolerance of 2304
        // is two 1152-frame frames.
        EXPECT_NEAR(double(total), 44100.0, c.tolerance + 0.5) << c.file;
        FreeStream(back);
        StopEncoder(encoder);
    }
}

TEST_F(EngineTest, Mp3EncoderHonoursTheCbrPreset) {
    auto wav = writeWav("tone.wav", MakeTone(1000, 2.0, 44100, 2));
    StartFileOutput();
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    const auto path = dir_ / "cbr.mp3";
    ASSERT_NE(StartEncoder(stream, EncoderKind::kMp3, "--preset cbr 192", path.string()), 0u);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    FreeStream(stream);
    Handle back = CreateFileSource(path.string(), 0);
    ASSERT_NE(back, 0u);
    // vbr starts at 1, so if the call left it untouched, the check for 0 would fail.
    float kbps = 0, vbr = 1;
    ASSERT_TRUE(GetAttribute(back, Attribute::kBitrate, &kbps));
    ASSERT_TRUE(GetAttribute(back, Attribute::kVbr, &vbr));
    EXPECT_NEAR(kbps, 192.0f, 1.0f);
    EXPECT_EQ(vbr, 0.0f);
    FreeStream(back);
}

// Covers two failures: a path inside a directory that does not exist gives kErrorFileOpen, and a
// stream handle used after FreeStream gives kErrorHandle.
TEST_F(EngineTest, EncoderRejectsUnwritablePathAndStaleStream) {
    Handle stream = CreateProcStream(44100, 2, [](float*, int) { return 0; });
    EXPECT_EQ(StartEncoder(stream, EncoderKind::kWav, "", (dir_ / "no/dir/x.wav").string()), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
    FreeStream(stream);
    EXPECT_EQ(StartEncoder(stream, EncoderKind::kWav, "", (dir_ / "x.wav").string()), 0u);
    EXPECT_EQ(LastError(), kErrorHandle);
}

// Items are "key=value" split at the first '='. The value must match exactly, while the key is
// lowered before comparing, so "TITLE=Song" matches key "title". Items without '=' never match.
bool HasItem(const std::vector<std::string>& items, const std::string& key,
             const std::string& value) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& item) {
        const auto eq = item.find('=');
        if (eq == std::string::npos || item.substr(eq + 1) != value) return false;
        std::string k = item.substr(0, eq);
        for (auto& ch : k) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return k == key;
    });
}

// The file extension chooses ffmpeg's container, and kind is where the tags are expected to be
// filed.
struct TagCase {
    const char* file;
    std::vector<std::string> ffmpegArgs;
    TagKind kind;
};

// Ogg and FLAC both file under kVorbis. The non-ASCII title checks that text survives the round
// trip.
TEST_F(EngineTest, ListTagsAreFiledUnderTheirContainersKind) {
    auto wav = writeWav("tone.wav", MakeTone(440, 0.5, 44100, 1));
    const TagCase cases[] = {
        {"t.ogg", {"-c:a", "libvorbis"}, TagKind::kVorbis},
        {"t.flac", {"-c:a", "flac"}, TagKind::kVorbis},
        {"t.m4a", {"-c:a", "aac"}, TagKind::kMp4},
        {"t.wma", {"-c:a", "wmav2"}, TagKind::kWma},
        {"t.wav", {"-c:a", "pcm_s16le"}, TagKind::kRiffInfo},
    };
    for (const auto& c : cases) {
        const auto path = dir_ / c.file;
        std::vector<std::string> args = {"-i", wav.string()};
        args.insert(args.end(), c.ffmpegArgs.begin(), c.ffmpegArgs.end());
        args.insert(args.end(), {"-metadata", "title=Ångström Title", "-metadata",
                                 "artist=Some Artist", path.string()});
        ASSERT_TRUE(RunFfmpeg(args)) << c.file;
        Handle source = CreateFileSource(path.string(), 0);
        ASSERT_NE(source, 0u) << c.file;
        std::vector<std::string> items;
        ASSERT_TRUE(GetTagList(source, c.kind, &items)) << c.file;
        EXPECT_TRUE(HasItem(items, "title", "Ångström Title")) << c.file;
        EXPECT_TRUE(HasItem(items, "artist", "Some Artist")) << c.file;
        // Other kinds are absent, as for a file that does not carry them.
        EXPECT_FALSE(
            GetTagList(source, c.kind == TagKind::kApe ? TagKind::kMp4 : TagKind::kApe, &items));
        std::string raw;
        // None of these containers carries an ID3v2 block.
        EXPECT_FALSE(GetTagBytes(source, TagKind::kId3v2, &raw)) << c.file;
        FreeStream(source);
    }
}

// ffmpeg writes both an ID3v2.3 header and a 128-byte ID3v1 trailer, whose title field starts at
// byte 3.
TEST_F(EngineTest, Mp3GivesRawId3Blocks) {
    auto wav = writeWav("tone.wav", MakeTone(440, 0.5, 44100, 1));
    const auto path = dir_ / "tagged.mp3";
    ASSERT_TRUE(
        RunFfmpeg({"-i", wav.string(), "-c:a", "libmp3lame", "-id3v2_version", "3", "-write_id3v1",
                   "1", "-metadata", "title=Song", "-metadata", "artist=Band", path.string()}));
    Handle source = CreateFileSource(path.string(), 0);
    ASSERT_NE(source, 0u);
    // Tags are also reachable through a playing stream made from the source.
    Handle stream = CreateSourceStream(source);
    std::string v1, v2;
    ASSERT_TRUE(GetTagBytes(stream, TagKind::kId3v1, &v1));
    ASSERT_EQ(v1.size(), 128u);
    EXPECT_EQ(v1.substr(0, 3), "TAG");
    EXPECT_EQ(v1.substr(3, 4), "Song");
    ASSERT_TRUE(GetTagBytes(source, TagKind::kId3v2, &v2));
    EXPECT_EQ(v2.substr(0, 3), "ID3");
    // Byte 3 of an ID3v2 header is the major version, 3 as requested.
    EXPECT_EQ(v2[3], 3);
    EXPECT_NE(v2.find("TIT2"), std::string::npos);
    EXPECT_NE(v2.find("Band"), std::string::npos);
    FreeStream(stream);
}

TEST(PluginReport, ListsWhatThisBuildCanDecodeAndEncode) {
    const std::string report = PluginReport();
    // rfind at position 0 works as a starts-with check.
    ASSERT_EQ(report.rfind("Loaded: ", 0), 0u);
    const auto failedAt = report.find("\nFailed: ");
    ASSERT_NE(failedAt, std::string::npos);
    // Only the part before "Failed:" is searched, so a name listed as failed does not count as
    // loaded.
    const std::string loaded = report.substr(0, failedAt);
    EXPECT_NE(loaded.find("FLAC (FFmpeg)"), std::string::npos);
    EXPECT_NE(loaded.find("MP3 (FFmpeg)"), std::string::npos);
    EXPECT_NE(loaded.find("WAV encoder"), std::string::npos);
}

}  // namespace
}  // namespace corvellum::engine::test
