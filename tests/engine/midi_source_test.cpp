// MIDI sources: a Standard MIDI File written here, rendered through FluidSynth with the system's
// General MIDI font; lengths after tempo changes, seeking, damaged files and bad fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/engine.h"
#include "engine_test_util.h"
#include "support/temp_dir.h"

namespace corvellum::engine::test {
namespace {

std::string VarLen(std::uint32_t v) {
    std::string out(1, char(v & 0x7f));
    while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7f)));
    return out;
}

std::string Chunk(const char* id, const std::string& body) {
    const auto n = std::uint32_t(body.size());
    return std::string(id, 4) + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + body;
}

// Format 1, 480 ticks per quarter. Track 0: 120 bpm, then 60 bpm from tick 960. Track 1:
// an organ note for ticks 0..960 (1 s) and one for 960..1920 (2 s at the slower tempo): 3 s.
std::string TwoNoteSong() {
    std::string tempo;
    tempo += VarLen(0) + "\xFF\x51\x03" + std::string("\x07\xA1\x20", 3);    // 500000 us
    tempo += VarLen(960) + "\xFF\x51\x03" + std::string("\x0F\x42\x40", 3);  // 1000000 us
    tempo += VarLen(0) + std::string("\xFF\x2F\x00", 3);
    std::string notes;
    notes += VarLen(0) + "\xC0\x13";  // church organ: it holds its level
    notes += VarLen(0) + "\x90\x3C\x64";
    notes += VarLen(960) + std::string("\x80\x3C\x00", 3);
    notes += VarLen(0) + "\x90\x40\x64";
    notes += VarLen(960) + std::string("\x80\x40\x00", 3);
    notes += VarLen(0) + std::string("\xFF\x2F\x00", 3);
    const std::string header = std::string("\x00\x01\x00\x02\x01\xE0", 6);
    return Chunk("MThd", header) + Chunk("MTrk", tempo) + Chunk("MTrk", notes);
}

double Rms(const float* s, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

class MidiSourceTest : public EngineTest {
  protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        corvellum::test::WriteFile(path, bytes);
        return path.string();
    }
};

TEST_F(MidiSourceTest, PlaysToFileWithTheTempoMapLength) {
    if (!std::filesystem::exists(kSystemSoundFontPath)) GTEST_SKIP() << "no General MIDI font";
    const std::string path = write("song.mid", TwoNoteSong());
    const Handle source = CreateMidiSource(path, kSourceMidiSinc);
    ASSERT_NE(source, 0u) << LastError();
    EXPECT_EQ(GetLengthFrames(source), 3 * 44100);

    StartFileOutput();
    const Handle stream = CreateSourceStream(source);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream, 30));
    const auto out = StopAndReadOutput();
    EXPECT_NEAR(double(out.frames()) / out.sampleRate, 3.0, 0.05);
    // Both notes sound: each second-long stretch of both halves is well above silence.
    const std::size_t second = std::size_t(out.sampleRate) * out.channels;
    ASSERT_GE(out.samples.size(), 3 * second - second / 10);
    EXPECT_GT(Rms(out.samples.data() + second / 10, second / 2), 0.01);
    EXPECT_GT(Rms(out.samples.data() + 2 * second, second / 2), 0.01);
}

TEST_F(MidiSourceTest, SeekLandsInTheSecondNoteAndFileSourceOpensMidi) {
    if (!std::filesystem::exists(kSystemSoundFontPath)) GTEST_SKIP() << "no General MIDI font";
    const std::string path = write("song.midi", TwoNoteSong());
    // The generic opener hands MIDI files to the synthesiser.
    const Handle source = CreateFileSource(path, 0);
    ASSERT_NE(source, 0u) << LastError();
    ChannelInfo info;
    ASSERT_TRUE(GetChannelInfo(source, &info));
    EXPECT_EQ(info.codec, "midi");
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 2);

    // The second note starts at 1 s; a seek there plays it.
    ASSERT_TRUE(SetPositionSeconds(source, 1.0));
    std::vector<float> block(44100 * 3 * 2);
    const int got = ReadSource(source, block.data(), 44100 * 3);
    EXPECT_EQ(got, 2 * 44100);  // two seconds were left
    EXPECT_GT(Rms(block.data(), std::size_t(got) * 2), 0.01);
    EXPECT_EQ(ReadSource(source, block.data(), 100), 0);
    EXPECT_FALSE(SetPositionSeconds(source, 3.5));

    // Another font per source: the same font loads once and is shared.
    const Handle font = LoadSoundFont(kSystemSoundFontPath);
    ASSERT_NE(font, 0u) << LastError();
    ASSERT_TRUE(SetSourceSoundFont(source, font));
    ASSERT_TRUE(SetPositionSeconds(source, 0.0));
    ASSERT_EQ(ReadSource(source, block.data(), 22050), 22050);
    EXPECT_GT(Rms(block.data(), 22050 * 2), 0.01);
    EXPECT_TRUE(FreeStream(source));
    EXPECT_TRUE(FreeSoundFont(font));
}

TEST_F(MidiSourceTest, DamagedFilesAndBadFontsFailOrPlayWhatTheyCan) {
    const std::string song = TwoNoteSong();
    // Cut inside the second note of the last track: the first note still plays.
    const std::string truncated = song.substr(0, song.size() - 8);
    const Handle cut = CreateMidiSource(write("cut.mid", truncated), 0);
    ASSERT_NE(cut, 0u) << LastError();
    EXPECT_GT(GetLengthFrames(cut), 0);
    EXPECT_LE(GetLengthFrames(cut), 3 * 44100);
    std::vector<float> block(44100 * 2);
    EXPECT_GT(ReadSource(cut, block.data(), 44100), 0);
    FreeStream(cut);

    const std::pair<std::string, int> bad[] = {
        {std::string("MThd", 4), kErrorFileForm},                       // header cut short
        {std::string("MThd\0\0\0\6\0\1\0\1\0\0", 14), kErrorFileForm},  // no tracks, no division
        {std::string("not midi at all"), kErrorFileForm},
    };
    for (const auto& [bytes, error] : bad) {
        EXPECT_EQ(CreateMidiSource(write("bad.mid", bytes), 0), 0u);
        EXPECT_EQ(LastError(), error);
    }
    EXPECT_EQ(CreateMidiSource((dir_ / "missing.mid").string(), 0), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);

    EXPECT_EQ(LoadSoundFont(write("font.sf2", "RIFF\x10\0\0\0sfbkLIST garbage")), 0u);
    EXPECT_EQ(LastError(), kErrorFileForm);
    EXPECT_EQ(LoadSoundFont(write("text.sf2", "just some text")), 0u);
    EXPECT_EQ(LastError(), kErrorFileForm);
    EXPECT_EQ(LoadSoundFont((dir_ / "none.sf2").string()), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
}

}  // namespace
}  // namespace corvellum::engine::test
