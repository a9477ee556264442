// Starting the output on the saved device, the fallback to the default device, and switching
// devices while something plays.
#include <cstdlib>
#include <filesystem>
#include <future>

#include "engine/sound_font.h"
#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "player_fixture.h"

namespace corvellum::test {
namespace {

// StartOutput is expected to look the saved device up by name; index 0 is not a real device, so a
// resolved device is above it.
TEST_F(PlayerTest, SavedDeviceIsUsedByName) {
    StartOutput();
    EXPECT_EQ(ctx_.state.deviceIndex, ResolveOutputDevice("null"));
    EXPECT_GT(ctx_.state.deviceIndex, 0);
    EXPECT_EQ(engine::CurrentDevice(), ctx_.state.deviceIndex);
    EXPECT_EQ(ctx_.settings.playback.deviceName, "null");
    // -1 is the result when no device by that name exists, and the empty name never matches one.
    EXPECT_EQ(ResolveOutputDevice(""), -1);
    EXPECT_EQ(ResolveOutputDevice("NULL"), -1);  // names compare exactly
}

TEST_F(PlayerTest, UnpluggedDeviceFallsBackToTheDefaultAndIsForgotten) {
    ::setenv("CORVELLUM_AUDIO_DEVICE", "null", 1);
    ctx_.settings.playback.deviceName = "USB Headset (unplugged)";
    StartOutput();
    ::unsetenv("CORVELLUM_AUDIO_DEVICE");
    // A saved name that no longer resolves falls back to -1 and clears the setting. No message is
    // shown, but the output still starts.
    EXPECT_EQ(ctx_.state.deviceIndex, -1);
    EXPECT_TRUE(engine::IsOutputStarted());
    EXPECT_EQ(ctx_.settings.playback.deviceName, "");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PlayerTest, NoDeviceAtAllShowsTheStartFailure) {
    ::setenv("CORVELLUM_AUDIO_DEVICE", "file:/nonexistent-folder/x/out.wav", 1);
    ctx_.settings.playback.deviceName = "";
    // InitAudioOutput is called directly so its false result and its single error box can both be
    // checked.
    EXPECT_FALSE(InitAudioOutput(ctx_));
    ::unsetenv("CORVELLUM_AUDIO_DEVICE");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "Failed to initialize the audio output.");
    EXPECT_EQ(ui_.messages[0].caption, "Corvellum");
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);
}

TEST_F(PlayerTest, SwitchingDeviceWhilePausedKeepsPositionAndPause) {
    StartOutput();
    int saves = 0;
    // The hook counts settings saves, so the test can check that only a good switch saves.
    ctx_.hooks.saveSettings = [&] { ++saves; };
    ASSERT_TRUE(PlayerOpenFile(ctx_, WriteTone("tone.wav", 120.0, 1000)));
    PlayerPause(ctx_);
    // The playback is paused first, so the check below can show that a switch keeps both the pause
    // and the position.
    PlayerSeekAbsolute(ctx_, 83.0);

    const int null = ResolveOutputDevice("null");
    PlayerSwitchDevice(ctx_, null);
    EXPECT_EQ(announcer_.last(), "Switched to null");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ctx_.state.deviceIndex, null);
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPaused);
    // The 0.3 s tolerance allows for the position moving a little while the stream is rebuilt on
    // the new device.
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 83.0, 0.3);

    // A bad index is announced, leaves the device as it was and saves nothing.
    PlayerSwitchDevice(ctx_, 9999);
    EXPECT_EQ(announcer_.last(), "Failed to switch audio device");
    EXPECT_EQ(saves, 1);
    PlayerSwitchDevice(ctx_, 0);  // not a device: nothing happens
    // Two announcements: one for the good switch and one for the failed one. Index 0 added
    // neither.
    EXPECT_EQ(announcer_.texts().size(), 2u);
}

// A General MIDI font at another path than the system one, so the two can be told apart.
constexpr const char* kChosenFont = "/usr/share/sounds/sf2/default-GM.sf2";

TEST_F(PlayerTest, SoundFontLoadsAsideAndReachesTheStateThroughTheDispatcher) {
    if (!std::filesystem::exists(kChosenFont)) GTEST_SKIP() << "no General MIDI font";
    // Clearing the default font here and again at the end keeps a font from another test from
    // being seen here or left behind.
    engine::SetDefaultSoundFont(0);
    // One organ note; the open runs on a worker as the player's does.
    const std::string track = std::string("\x00\xC0\x13\x00\x90\x3C\x64\x83\x60\x80\x3C\x00", 12) +
                              std::string("\x00\xFF\x2F\x00", 4);
    const std::string song = std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14) + "MTrk" +
                             std::string("\0\0\0", 3) + char(track.size()) + track;
    const auto midi = dir_ / "song.mid";
    WriteFile(midi, song);
    ctx_.settings.midi.soundFont = kChosenFont;
    StartOutput();
    // Right after StartOutput the font has not reached the state yet, since that happens only
    // through the dispatcher.
    EXPECT_EQ(ctx_.state.soundFont, 0u);  // not on this thread
    auto opened = std::async(std::launch::async, [&] {
        const engine::Handle source = engine::CreateMidiSource(midi.string(), 0);
        auto font = engine::DefaultSoundFont();
        // The buffer holds 22050 stereo frames, and the peak is taken only over the 2 * got
        // samples actually read.
        std::vector<float> block(2 * 22050);
        const int got = source ? engine::ReadSource(source, block.data(), 22050) : 0;
        float peak = 0;
        for (int i = 0; i < 2 * got; ++i) peak = std::max(peak, std::abs(block[i]));
        if (source) engine::FreeStream(source);
        return std::make_pair(font ? font->path() : std::string(), peak);
    });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [fontPath, peak] = opened.get();
    EXPECT_EQ(fontPath, kChosenFont);  // the open waited for the chosen font
    EXPECT_GT(peak, 0.01f);
    // The loaded font reaches ctx_.state only when the test thread runs the task that was posted
    // to the dispatcher.
    ASSERT_TRUE(dispatcher_.waitForTask(std::chrono::seconds(30)));
    dispatcher_.runPending();
    EXPECT_NE(ctx_.state.soundFont, 0u);
    engine::SetDefaultSoundFont(0);
}

// Checks a chosen font that does not exist. MIDI then keeps the system font, when one is
// installed, and the state and the user both hear nothing of the failure.
TEST_F(PlayerTest, UnloadableSoundFontLeavesMidiOnTheSystemFontSilently) {
    ctx_.settings.midi.soundFont = (dir_ / "missing.sf2").string();
    StartOutput();
    auto font = std::async(std::launch::async, [] { return engine::DefaultSoundFont(); });
    ASSERT_EQ(font.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto f = font.get();
    if (std::filesystem::exists(engine::kSystemSoundFontPath)) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->path(), engine::kSystemSoundFontPath);
    }
    dispatcher_.runPending();
    // The failed load must neither set a font in the state nor show a message box.
    EXPECT_EQ(ctx_.state.soundFont, 0u);
    EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
}  // namespace corvellum::test
