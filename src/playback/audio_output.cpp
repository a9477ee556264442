/*
 * Starts, moves and stops the audio output, and loads the MIDI SoundFont, all from the UI thread.
 * A process-wide AudioWork holds the task runner (created on first use with the context's
 * dispatcher), the generation counter and cancel flag of the font load, and the cached device list
 * with its waiting callbacks. InitAudioOutput stores the options that later device switches reuse.
 */
#include "playback/audio_output.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "common/background_tasks.h"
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

// The SoundFont (a General MIDI font is over 100 MB) and the device list (enumerating can wait
// on a stalled sound server) are fetched on workers. Results come back to the UI thread, where
// all of this state lives; each is taken for the newest request only.
struct AudioWork {
    std::unique_ptr<BackgroundTasks> tasks;
    // Bumped by each SetUpMidi call and by FinishAudioWork; a finished load whose captured
    // generation differs frees its font instead of keeping it.
    std::uint64_t fontGeneration = 0;
    CancelFlag fontCancel;
    std::vector<engine::DeviceInfo> known;
    std::vector<std::function<void()>> waiting;  // callers of a fetch still running
    bool fetching = false;
};

AudioWork& Work() {
    static AudioWork work;
    return work;
}

BackgroundTasks& TasksFor(PlayerContext& ctx) {
    AudioWork& w = Work();
    if (!w.tasks) w.tasks = std::make_unique<BackgroundTasks>(ctx.dispatcher);
    return *w.tasks;
}

void SetUpMidi(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    AudioWork& w = Work();
    // A load still running for an older call is dropped.
    const std::uint64_t generation = ++w.fontGeneration;
    if (w.fontCancel) w.fontCancel->store(true);
    // The previous font is freed before the new one is fetched, so state holds 0 until a load
    // lands.
    if (s.soundFont != 0) engine::FreeSoundFont(s.soundFont);
    s.soundFont = 0;
    engine::SetMidiVoices(ctx.settings.midi.maxVoices);
    const std::string path = ctx.settings.midi.soundFont;
    if (path.empty()) return;
    // The engine makes MIDI sources opened meanwhile wait for the font.
    engine::ExpectDefaultSoundFont();
    w.fontCancel = std::make_shared<std::atomic<bool>>(false);
    PlayerState* state = &s;
    const bool started = TasksFor(ctx).run(
        [path, state, generation](const CancelFlag& cancel) {
            engine::Handle font = engine::LoadSoundFont(path);
            // The cancel flag is checked only after LoadSoundFont returns, so a cancelled load
            // still runs to its end before its font is freed.
            if (font != 0 && cancel->load()) {
                engine::FreeSoundFont(font);
                font = 0;
            }
            if (font != 0) engine::SetDefaultSoundFont(font);
            // Settled whether or not a font was loaded, so MIDI sources waiting since
            // ExpectDefaultSoundFont are released either way.
            engine::SettleDefaultSoundFont();
            // A font that cannot be loaded leaves MIDI on the system font, without a message.
            auto release = [font] {
                if (font != 0) engine::FreeSoundFont(font);
            };
            return BackgroundTasks::Result{[state, generation, font, release] {
                                               if (font == 0) return;
                                               if (generation != Work().fontGeneration) {
                                                   release();
                                                   return;
                                               }
                                               state->soundFont = font;
                                           },
                                           release};
        },
        w.fontCancel);
    // When the task could not be queued, settling here keeps MIDI sources from waiting for a font
    // that will never arrive.
    if (!started) engine::SettleDefaultSoundFont();
}

// At exit: waits for the loads (FluidSynth cannot stop one midway, and the engine goes next).
void FinishAudioWork() {
    AudioWork& w = Work();
    // Bumping the generation makes any result still delivered free its font rather than store it.
    ++w.fontGeneration;
    if (w.fontCancel) w.fontCancel->store(true);
    if (w.tasks) w.tasks->shutDown(std::chrono::hours(1));
    w.tasks.reset();
    w.waiting.clear();
    w.fetching = false;
}

AudioOutputOptions gOptions;

}  // namespace

const std::vector<engine::DeviceInfo>& KnownOutputDevices() {
    return Work().known;
}

void RefreshOutputDevices(PlayerContext& ctx, std::function<void()> then) {
    AudioWork& w = Work();
    // Each caller's callback is queued; a call made while a fetch is running joins that fetch
    // instead of starting another.
    if (then) w.waiting.push_back(std::move(then));
    if (w.fetching || ctx.dispatcher == nullptr) return;
    // fetching records whether the task was queued; if run returns false, the callbacks stay
    // waiting for the next refresh.
    w.fetching = TasksFor(ctx).run([](const CancelFlag&) {
        std::vector<engine::DeviceInfo> list = engine::ListDevices();
        return BackgroundTasks::Result{[list = std::move(list)] {
                                           AudioWork& w = Work();
                                           w.fetching = false;
                                           w.known = list;
                                           // The list is moved out before the callbacks run, so a
                                           // callback that calls RefreshOutputDevices starts a new
                                           // fetch instead of being lost.
                                           auto waiting = std::move(w.waiting);
                                           w.waiting.clear();
                                           for (auto& then : waiting) then();
                                       },
                                       {}};
    });
}

namespace {

int FindDevice(const std::vector<engine::DeviceInfo>& devices, const std::string& deviceName) {
    if (deviceName.empty()) return -1;
    for (const engine::DeviceInfo& device : devices) {
        // Index 0 and disabled devices are never chosen; the first enabled device whose name
        // matches wins.
        if (device.index >= 1 && device.enabled && device.name == deviceName) return device.index;
    }
    return -1;
}

}  // namespace

int ResolveOutputDevice(const std::string& deviceName) {
    // Lists the devices synchronously on the calling thread, unlike RefreshOutputDevices.
    return deviceName.empty() ? -1 : FindDevice(engine::ListDevices(), deviceName);
}

bool InitAudioOutput(PlayerContext& ctx, const AudioOutputOptions& options) {
    gOptions = options;
    const engine::OutputConfig config = OutputConfigFor(ctx, options);
    std::string& savedName = ctx.settings.playback.deviceName;
    int index = -1;
    if (!savedName.empty()) {
        // Asked once here; the device menu and Options then list without asking again.
        Work().known = engine::ListDevices();
        index = FindDevice(Work().known, savedName);
    }
    // An index of -1 asks for the default device; a saved device that fails to start falls back to
    // the default once.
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
    // A failed switch that left output on the default device drops the saved name, so the next
    // start does not try that device again.
    if (engine::IsOutputStarted() && engine::CurrentDevice() == -1) {
        s.deviceIndex = -1;
        ctx.settings.playback.deviceName.clear();
    }
    LogWriteF("AUDIO", "Cannot switch to device %d", index);
    return false;
}

void PlayerSwitchDevice(PlayerContext& ctx, int index) {
    // Only positive indices are switched to; 0 and -1 are ignored.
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
    // Playback is released before the workers are waited out, and the output is freed last, after
    // the font.
    ReleasePlayback(ctx);
    ctx.state.isLive = false;
    ctx.state.bitrate = 0;
    FinishAudioWork();
    if (ctx.state.soundFont != 0) engine::FreeSoundFont(ctx.state.soundFont);
    ctx.state.soundFont = 0;
    engine::FreeOutput();
}

}  // namespace corvellum
