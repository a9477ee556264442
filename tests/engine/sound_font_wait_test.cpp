// A default SoundFont loaded on another thread: MIDI sources opened meanwhile wait for it, then
// render with it; a load that fails releases them onto the system font.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include "engine/engine.h"
#include "engine/sound_font.h"
#include "support/temp_dir.h"

namespace corvellum::engine {
namespace {

using namespace std::chrono_literals;

// Another path to a General MIDI font than the system one, so the two can be told apart.
constexpr const char* kChosenFont = "/usr/share/sounds/sf2/default-GM.sf2";

// One track, one organ note of a second at 120 bpm.
std::string OneNoteSong() {
    const std::string track = std::string("\x00\xC0\x13", 3) + std::string("\x00\x90\x3C\x64", 4) +
                              std::string("\x83\x60\x80\x3C\x00", 5) +
                              std::string("\x00\xFF\x2F\x00", 4);
    auto chunk = [](const char* id, const std::string& body) {
        const auto n = std::uint32_t(body.size());
        return std::string(id, 4) + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + body;
    };
    return chunk("MThd", std::string("\x00\x00\x00\x01\x01\xE0", 6)) + chunk("MTrk", track);
}

class DefaultFontWait : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kChosenFont) || !std::filesystem::exists(kSystemSoundFontPath))
            GTEST_SKIP() << "no General MIDI font";
        SetDefaultSoundFont(0);
        song_ = (dir_ / "song.mid").string();
        corvellum::test::WriteFile(song_, OneNoteSong());
    }
    void TearDown() override { SetDefaultSoundFont(0); }

    // Opens and reads the song on another thread, as the player's worker does.
    std::future<double> openSongAside() {
        return std::async(std::launch::async, [this] {
            const Handle source = CreateMidiSource(song_, 0);
            if (source == 0) return -1.0;
            std::vector<float> block(2 * 22050);
            const int got = ReadSource(source, block.data(), 22050);
            double sum = 0;
            for (int i = 0; i < 2 * got; ++i) sum += double(block[i]) * block[i];
            FreeStream(source);
            return got > 0 ? std::sqrt(sum / (2 * got)) : 0.0;
        });
    }

    corvellum::test::TempDir dir_;
    std::string song_;
};

TEST_F(DefaultFontWait, SourceOpenedBeforeTheFontIsReadyWaitsAndUsesIt) {
    ExpectDefaultSoundFont();
    auto played = openSongAside();
    EXPECT_EQ(played.wait_for(200ms), std::future_status::timeout);  // waiting for the font
    const Handle font = LoadSoundFont(kChosenFont);
    ASSERT_NE(font, 0u) << LastError();
    ASSERT_TRUE(SetDefaultSoundFont(font));
    SettleDefaultSoundFont();
    ASSERT_EQ(played.wait_for(30s), std::future_status::ready);
    EXPECT_GT(played.get(), 0.01);
    ASSERT_NE(DefaultSoundFont(), nullptr);
    EXPECT_EQ(DefaultSoundFont()->path(), kChosenFont);
    EXPECT_TRUE(FreeSoundFont(font));
}

TEST_F(DefaultFontWait, FailedLoadReleasesWaitersOntoTheSystemFont) {
    ExpectDefaultSoundFont();
    auto played = openSongAside();
    EXPECT_EQ(played.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(LoadSoundFont((dir_ / "missing.sf2").string()), 0u);
    SettleDefaultSoundFont();
    ASSERT_EQ(played.wait_for(30s), std::future_status::ready);
    EXPECT_GT(played.get(), 0.01);
    ASSERT_NE(DefaultSoundFont(), nullptr);
    EXPECT_EQ(DefaultSoundFont()->path(), kSystemSoundFontPath);
}

}  // namespace
}  // namespace corvellum::engine
