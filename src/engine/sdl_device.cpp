// Sound-server devices through SDL2 (PipeWire, PulseAudio or ALSA, whichever SDL finds).
#include <SDL2/SDL.h>

#include <mutex>
#include <string>

#include "engine/errors.h"
#include "engine/mixer.h"
#include "engine/output_device.h"

namespace corvellum::engine {

namespace {

bool EnsureSdlAudio() {
    static std::once_flag hintsOnce;
    std::call_once(hintsOnce, [] {
        // How the stream appears in the sound server's mixer.
        SDL_SetHint(SDL_HINT_APP_NAME, "Corvellum");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Corvellum");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Corvellum");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "music");
        // SDL's own SIGINT/SIGTERM handlers only queue a quit event that nobody reads; the
        // program closes itself on those signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    });
    // Device lists are fetched on worker threads while the update thread may reopen a device.
    static std::mutex initMutex;
    std::lock_guard lock(initMutex);
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SDLCALL Callback(void* /*user*/, Uint8* stream, int len) {
    const int frames = len / int(sizeof(float) * kMixChannels);
    TheMixer().render(reinterpret_cast<float*>(stream), frames);
}

class SdlDevice final : public OutputDevice {
  public:
    SdlDevice(SDL_AudioDeviceID id, int rate, int periodFrames)
        : id_(id), rate_(rate), periodFrames_(periodFrames) {}
    ~SdlDevice() override { SDL_CloseAudioDevice(id_); }
    bool start() override { return true; }
    void pause(bool paused) override { SDL_PauseAudioDevice(id_, paused ? 1 : 0); }
    bool lost() const override { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }
    int rate() const override { return rate_; }
    // SDL hands one period to the server while the next is being mixed: about two periods are
    // on their way to the speaker.
    int latencyFrames() const override { return 2 * periodFrames_; }

  private:
    SDL_AudioDeviceID id_;
    int rate_;
    int periodFrames_;
};

// The rate the device runs at natively, or 0 when the server does not say.
int NativeRate(const std::string& name) {
    SDL_AudioSpec spec{};
    if (name.empty()) {
        char* defaultName = nullptr;
        if (SDL_GetDefaultAudioInfo(&defaultName, &spec, 0) != 0) return 0;
        SDL_free(defaultName);
        return spec.freq;
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* n = SDL_GetAudioDeviceName(i, 0);
        if (n && name == n) return SDL_GetAudioDeviceSpec(i, 0, &spec) == 0 ? spec.freq : 0;
    }
    return 0;
}

bool MixableRate(int rate) {
    return rate >= 8000 && rate <= 384000;
}

}  // namespace

std::vector<DeviceInfo> ListServerDevices() {
    std::vector<DeviceInfo> devices;
    if (!EnsureSdlAudio()) return devices;
    std::string defaultName;
    char* name = nullptr;
    SDL_AudioSpec spec;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
        defaultName = name;
        SDL_free(name);
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* n = SDL_GetAudioDeviceName(i, 0);
        if (!n) continue;
        DeviceInfo info;
        info.index = static_cast<int>(devices.size()) + 1;
        info.name = n;
        info.isDefault = !defaultName.empty() && defaultName == n;
        devices.push_back(info);
    }
    // Without a name for the default, the first device is what SDL opens by default.
    if (defaultName.empty() && !devices.empty()) devices[0].isDefault = true;
    return devices;
}

std::unique_ptr<OutputDevice> OpenServerDevice(const std::string& name, int rate) {
    if (!EnsureSdlAudio()) {
        SetLastError(kErrorDevice);
        return nullptr;
    }
    // The mix runs at the device's own rate, so that the server does not resample again what
    // each stream's resampler already brought to the mix rate.
    const int native = NativeRate(name);
    SDL_AudioSpec want{};
    want.freq = MixableRate(native) ? native : rate;
    want.format = AUDIO_F32SYS;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = Callback;
    SDL_AudioSpec have{};
    const char* device = name.empty() ? nullptr : name.c_str();
    // Only the rate may differ from what was asked; SDL converts the rest.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(device, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id != 0 && !MixableRate(have.freq)) {
        SDL_CloseAudioDevice(id);
        id = SDL_OpenAudioDevice(device, 0, &want, &have, 0);
        have.freq = want.freq;
    }
    if (id == 0) {
        SetLastError(kErrorDevice);
        return nullptr;
    }
    return std::make_unique<SdlDevice>(id, have.freq, int(have.samples));
}

}  // namespace corvellum::engine
