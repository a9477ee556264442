#include "playback/audio_output.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

// The SoundFont is read on a thread of its own (a General MIDI font is over 100 MB). The engine
// makes MIDI sources opened meanwhile wait for it; the UI thread gets the handle through the
// dispatcher, for the newest load only.
struct FontLoads {
    std::mutex mutex;
    std::uint64_t generation = 0;
    bool closing = false;
    engine::Handle unclaimed = 0;  // loaded, not yet taken into PlayerState
    std::vector<std::thread> threads;
};

FontLoads& Fonts() {
    static FontLoads loads;
    return loads;
}

void LoadFontAside(PlayerContext& ctx, const std::string& path, std::uint64_t generation) {
    FontLoads& f = Fonts();
    engine::Handle font = engine::LoadSoundFont(path);
    {
        std::lock_guard lock(f.mutex);
        if (f.closing || generation != f.generation) {
            if (font != 0) engine::FreeSoundFont(font);
            font = 0;
        } else if (font != 0) {
            engine::SetDefaultSoundFont(font);
            f.unclaimed = font;
        }
    }
    engine::SettleDefaultSoundFont();
    // A font that cannot be loaded leaves MIDI on the system font, without a message.
    if (font == 0 || ctx.dispatcher == nullptr) return;
    PlayerState* state = &ctx.state;
    ctx.dispatcher->post([state, generation, font] {
        FontLoads& f = Fonts();
        std::lock_guard lock(f.mutex);
        if (f.closing || generation != f.generation || f.unclaimed != font) return;
        f.unclaimed = 0;
        state->soundFont = font;
    });
}

void SetUpMidi(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    FontLoads& f = Fonts();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(f.mutex);
        generation = ++f.generation;  // a load still running for an older call is dropped
        f.closing = false;
        if (f.unclaimed != 0) engine::FreeSoundFont(f.unclaimed);
        f.unclaimed = 0;
    }
    if (s.soundFont != 0) engine::FreeSoundFont(s.soundFont);
    s.soundFont = 0;
    engine::SetMidiVoices(ctx.settings.midi.maxVoices);
    const std::string path = ctx.settings.midi.soundFont;
    if (path.empty()) return;
    engine::ExpectDefaultSoundFont();
    try {
        std::lock_guard lock(f.mutex);
        f.threads.emplace_back([&ctx, path, generation] { LoadFontAside(ctx, path, generation); });
    } catch (const std::system_error&) {
        LogWriteF("AUDIO", "Cannot start the SoundFont loader");
        engine::SettleDefaultSoundFont();
    }
}

// At exit: waits for the loads (FluidSynth cannot stop one midway) and frees a font no one took.
void FinishFontLoads() {
    FontLoads& f = Fonts();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(f.mutex);
        f.closing = true;
        threads.swap(f.threads);
    }
    for (std::thread& t : threads) t.join();
    std::lock_guard lock(f.mutex);
    if (f.unclaimed != 0) engine::FreeSoundFont(f.unclaimed);
    f.unclaimed = 0;
}

// Device lists are fetched on a worker: enumerating can wait on a stalled sound server.
struct DeviceLists {
    std::vector<engine::DeviceInfo> known;       // UI thread only
    std::vector<std::function<void()>> waiting;  // UI thread only
    std::mutex mutex;                            // guards what follows
    std::thread fetch;
    bool running = false;
    bool closing = false;
};

DeviceLists& Devices() {
    static DeviceLists lists;
    return lists;
}

void FinishDeviceFetch() {
    DeviceLists& d = Devices();
    std::thread fetch;
    {
        std::lock_guard lock(d.mutex);
        d.closing = true;
        fetch = std::move(d.fetch);
    }
    if (fetch.joinable()) fetch.join();
    d.waiting.clear();
    std::lock_guard lock(d.mutex);
    d.running = false;
}

AudioOutputOptions gOptions;

}  // namespace

const std::vector<engine::DeviceInfo>& KnownOutputDevices() {
    return Devices().known;
}

void RefreshOutputDevices(PlayerContext& ctx, std::function<void()> then) {
    DeviceLists& d = Devices();
    if (then) d.waiting.push_back(std::move(then));
    Dispatcher* dispatcher = ctx.dispatcher;
    std::lock_guard lock(d.mutex);
    if (d.running || dispatcher == nullptr) return;
    d.closing = false;
    if (d.fetch.joinable()) d.fetch.join();  // finished: its result has been posted
    try {
        d.fetch = std::thread([dispatcher] {
            std::vector<engine::DeviceInfo> list = engine::ListDevices();
            DeviceLists& d = Devices();
            std::lock_guard lock(d.mutex);
            if (d.closing) return;
            dispatcher->post([list = std::move(list)]() mutable {
                DeviceLists& d = Devices();
                {
                    std::lock_guard lock(d.mutex);
                    if (d.closing) return;
                    d.running = false;
                }
                d.known = std::move(list);
                auto waiting = std::move(d.waiting);
                d.waiting.clear();
                for (auto& then : waiting) then();
            });
        });
        d.running = true;
    } catch (const std::system_error&) {
        LogWriteF("AUDIO", "Cannot start the device list fetch");
    }
}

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
    FinishFontLoads();
    FinishDeviceFetch();
    if (ctx.state.soundFont != 0) engine::FreeSoundFont(ctx.state.soundFont);
    ctx.state.soundFont = 0;
    engine::FreeOutput();
}

}  // namespace corvellum
