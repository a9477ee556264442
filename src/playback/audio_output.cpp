#include "playback/audio_output.h"

#include "common/log.h"
#include "i18n/translate.h"
#include "playback/playback_release.h"
#include "playback/player_feedback.h"

namespace corvellum {

namespace {

engine::OutputConfig OutputConfigFor(const PlayerContext& ctx, const AudioOutputOptions& options) {
    engine::OutputConfig config;
    config.bufferMs = ctx.settings.advanced.bufferSize;
    config.updatePeriodMs = ctx.settings.advanced.updatePeriod;
    config.logVolumeCurve = true;
    config.fastAsPossible = options.fastAsPossible;
    return config;
}

void SetUpMidi(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    if (s.soundFont != 0) engine::FreeSoundFont(s.soundFont);
    s.soundFont = 0;
    engine::SetMidiVoices(ctx.settings.midi.maxVoices);
    if (ctx.settings.midi.soundFont.empty()) return;
    // A font that cannot be loaded leaves MIDI on the system font, without a message.
    const engine::Handle font = engine::LoadSoundFont(ctx.settings.midi.soundFont);
    if (font == 0) return;
    s.soundFont = font;
    engine::SetDefaultSoundFont(font);
}

AudioOutputOptions gOptions;

}  // namespace

int ResolveOutputDevice(const std::string& deviceName) {
    if (deviceName.empty()) return -1;
    for (const engine::DeviceInfo& device : engine::ListDevices()) {
        if (device.index >= 1 && device.enabled && device.name == deviceName) return device.index;
    }
    return -1;
}

bool InitAudioOutput(PlayerContext& ctx, const AudioOutputOptions& options) {
    gOptions = options;
    const engine::OutputConfig config = OutputConfigFor(ctx, options);
    std::string& savedName = ctx.settings.playback.deviceName;
    int index = ResolveOutputDevice(savedName);
    bool started = engine::InitOutput(index, config);
    if (!started && index != -1) {
        started = engine::InitOutput(-1, config);
        index = -1;
    }
    if (!started) {
        PlayerShowMessage(ctx, Translate("Failed to initialize BASS audio library."),
                          MessageIcon::kError);
        return false;
    }
    // On the default device a saved name that did not resolve or start is forgotten.
    if (index == -1) savedName.clear();
    ctx.state.deviceIndex = index;
    SetUpMidi(ctx);
    engine::SetNetConfig(engine::NetConfig{});
    return true;
}

bool ReinitOutputOnDevice(PlayerContext& ctx, int index) {
    PlayerState& s = ctx.state;
    bool moved = false;
    if (engine::IsOutputStarted()) {
        moved = engine::SwitchOutput(index);
    } else {
        moved = engine::InitOutput(index, OutputConfigFor(ctx, gOptions));
        if (!moved && index != -1) engine::InitOutput(-1, OutputConfigFor(ctx, gOptions));
    }
    if (moved) {
        s.deviceIndex = index;
        ctx.settings.playback.deviceName = index == -1 ? std::string() : engine::DeviceName(index);
        PlayerRefresh(ctx);
        return true;
    }
    if (engine::IsOutputStarted() && engine::CurrentDevice() == -1) {
        s.deviceIndex = -1;
        ctx.settings.playback.deviceName.clear();
    }
    LogWriteF("AUDIO", "Cannot switch to device %d", index);
    return false;
}

void PlayerSwitchDevice(PlayerContext& ctx, int index) {
    if (index <= 0) return;
    const std::string name = engine::DeviceName(index);
    if (ReinitOutputOnDevice(ctx, index)) {
        ctx.settings.playback.deviceName = name;
        if (ctx.hooks.saveSettings) ctx.hooks.saveSettings();
        PlayerAnnounce(ctx, Translate("Switched to ") + name);
    } else {
        PlayerAnnounce(ctx, Translate("Failed to switch audio device"));
    }
}

void ShutDownAudioOutput(PlayerContext& ctx) {
    ReleasePlayback(ctx);
    ctx.state.isLive = false;
    ctx.state.bitrate = 0;
    if (ctx.state.soundFont != 0) engine::FreeSoundFont(ctx.state.soundFont);
    ctx.state.soundFont = 0;
    engine::FreeOutput();
}

}  // namespace corvellum
