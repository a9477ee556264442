// Starting the output on the saved device, the fallback to the default device, and switching
// devices while something plays.
#include <cstdlib>

#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "player_fixture.h"

namespace corvellum::test {
namespace {

TEST_F(PlayerTest, SavedDeviceIsUsedByName) {
    StartOutput();
    EXPECT_EQ(ctx_.state.deviceIndex, ResolveOutputDevice("null"));
    EXPECT_GT(ctx_.state.deviceIndex, 0);
    EXPECT_EQ(engine::CurrentDevice(), ctx_.state.deviceIndex);
    EXPECT_EQ(ctx_.settings.playback.deviceName, "null");
    EXPECT_EQ(ResolveOutputDevice(""), -1);
    EXPECT_EQ(ResolveOutputDevice("NULL"), -1);  // names compare exactly
}

TEST_F(PlayerTest, UnpluggedDeviceFallsBackToTheDefaultAndIsForgotten) {
    ::setenv("CORVELLUM_AUDIO_DEVICE", "null", 1);
    ctx_.settings.playback.deviceName = "USB Headset (unplugged)";
    StartOutput();
    ::unsetenv("CORVELLUM_AUDIO_DEVICE");
    EXPECT_EQ(ctx_.state.deviceIndex, -1);
    EXPECT_TRUE(engine::IsOutputStarted());
    EXPECT_EQ(ctx_.settings.playback.deviceName, "");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PlayerTest, NoDeviceAtAllShowsTheStartFailure) {
    ::setenv("CORVELLUM_AUDIO_DEVICE", "file:/nonexistent-folder/x/out.wav", 1);
    ctx_.settings.playback.deviceName = "";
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
    ctx_.hooks.saveSettings = [&] { ++saves; };
    ASSERT_TRUE(PlayerOpenFile(ctx_, WriteTone("tone.wav", 120.0, 1000)));
    PlayerPause(ctx_);
    PlayerSeekAbsolute(ctx_, 83.0);

    const int null = ResolveOutputDevice("null");
    PlayerSwitchDevice(ctx_, null);
    EXPECT_EQ(announcer_.last(), "Switched to null");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ctx_.state.deviceIndex, null);
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPaused);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 83.0, 0.3);

    PlayerSwitchDevice(ctx_, 9999);
    EXPECT_EQ(announcer_.last(), "Failed to switch audio device");
    EXPECT_EQ(saves, 1);
    PlayerSwitchDevice(ctx_, 0);  // not a device: nothing happens
    EXPECT_EQ(announcer_.texts().size(), 2u);
}

}  // namespace
}  // namespace corvellum::test
