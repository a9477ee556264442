#include "engine/output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/errors.h"
#include "engine/mixer.h"
#include "engine/output_device.h"
#include "engine/registry.h"

namespace corvellum::engine {

namespace {

constexpr int kDefaultMixRate = 44100;
// The device is paused after this long with nothing playing, so an idle engine costs nothing;
// the delay lets the device play out what it already pulled.
constexpr auto kIdlePause = std::chrono::milliseconds(1000);

struct OutputState {
    std::mutex mutex;  // guards everything below; taken before any stream's lock
    std::condition_variable wake;
    // Atomic so a device thread can wake the loop without the state lock (a device being
    // closed under that lock joins its thread).
    std::atomic<bool> wakeRequested{false};
    bool started = false;
    bool quit = false;
    bool devicePaused = true;
    OutputConfig config;
    std::unique_ptr<OutputDevice> device;
    int deviceIndex = 0;
    std::string deviceName;
    std::thread updateThread;
    std::atomic<bool> simulateLoss{false};
};

OutputState& State() {
    static OutputState state;
    return state;
}

std::string EnvDevice() {
    const char* env = std::getenv("CORVELLUM_AUDIO_DEVICE");
    return env ? std::string(env) : std::string();
}

void RequestWake() {
    OutputState& s = State();
    s.wakeRequested.store(true);
    s.wake.notify_all();
}

// `name` empty = the default device. Called with the state lock held.
std::unique_ptr<OutputDevice> OpenDeviceLocked(const std::string& name) {
    OutputState& s = State();
    std::string chosen = name.empty() ? EnvDevice() : name;
    if (IsVirtualDeviceName(chosen)) {
        return OpenVirtualDevice(chosen, s.config.sampleRate, s.config.fastAsPossible,
                                 [] { RequestWake(); });
    }
    return OpenServerDevice(chosen, s.config.sampleRate);
}

void SetDeviceLocked(std::unique_ptr<OutputDevice> device, int index, const std::string& name) {
    OutputState& s = State();
    s.device.reset();  // the old device stops pulling before the new one starts
    s.device = std::move(device);
    s.deviceIndex = index;
    s.deviceName = name;
    s.device->start();
    s.devicePaused = true;
    if (TheMixer().anyActive()) {
        s.device->pause(false);
        s.devicePaused = false;
    }
}

void UpdateLoop() {
    OutputState& s = State();
    std::vector<std::function<void()>> due;
    auto idleSince = std::chrono::steady_clock::now();
    std::unique_lock lock(s.mutex);
    while (!s.quit) {
        const int bufferMs = s.config.bufferMs;
        const int periodMs = s.config.updatePeriodMs;
        lock.unlock();

        bool anyPlaying = false;
        for (auto& stream : LiveStreams()) {
            std::lock_guard streamLock(stream->mutex);
            stream->fill(bufferMs, &due);
            anyPlaying = anyPlaying || stream->wantsData();
        }
        for (auto& callback : due) callback();
        due.clear();

        lock.lock();
        if (s.device && (s.device->lost() || s.simulateLoss.exchange(false))) {
            // An unplugged device: continue on the default one; the streams keep their queues.
            if (auto fallback = OpenDeviceLocked("")) SetDeviceLocked(std::move(fallback), -1, "");
        }
        const auto now = std::chrono::steady_clock::now();
        if (anyPlaying || TheMixer().anyActive()) {
            idleSince = now;
            if (s.device && s.devicePaused) {
                s.device->pause(false);
                s.devicePaused = false;
            }
        } else if (s.device && !s.devicePaused && now - idleSince >= kIdlePause) {
            s.device->pause(true);
            s.devicePaused = true;
        }
        if (s.device) s.device->poke();
        if (!s.wakeRequested) {
            if (anyPlaying || !s.devicePaused) {
                // A fast device may wake us without the lock; a short wait bounds a missed one.
                const int waitMs = s.config.fastAsPossible ? 1 : periodMs;
                s.wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [&] { return s.quit || s.wakeRequested; });
            } else {
                // Nothing plays: sleep until something is started.
                s.wake.wait(lock, [&] { return s.quit || s.wakeRequested; });
                idleSince = std::chrono::steady_clock::now();
            }
        }
        s.wakeRequested = false;
    }
}

OutputConfig Clamped(const OutputConfig& config) {
    OutputConfig c = config;
    c.bufferMs = std::clamp(c.bufferMs, 100, 5000);
    c.updatePeriodMs = std::clamp(c.updatePeriodMs, 5, 500);
    if (c.sampleRate < 8000 || c.sampleRate > 384000) c.sampleRate = kDefaultMixRate;
    return c;
}

bool StartLocked(std::unique_ptr<OutputDevice> device, int index, const std::string& name) {
    OutputState& s = State();
    s.started = true;
    s.quit = false;
    SetDeviceLocked(std::move(device), index, name);
    s.updateThread = std::thread(UpdateLoop);
    return true;
}

}  // namespace

int OutputMixRate() {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    return s.started ? s.config.sampleRate : kDefaultMixRate;
}

int OutputBufferMs() {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    return s.config.bufferMs;
}

bool OutputLogCurve() {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    return s.config.logVolumeCurve;
}

void WakeOutput() {
    OutputState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.device && s.devicePaused) {
            s.device->pause(false);
            s.devicePaused = false;
        }
        s.wakeRequested = true;
    }
    s.wake.notify_all();
}

void SimulateDeviceLossForTest() {
    State().simulateLoss.store(true);
    RequestWake();
}

std::vector<DeviceInfo> ListDevices() {
    std::vector<DeviceInfo> devices = ListServerDevices();
    DeviceInfo null;
    null.index = static_cast<int>(devices.size()) + 1;
    null.name = "null";
    devices.push_back(null);
    return devices;
}

std::string DeviceName(int index) {
    if (index <= 0) return {};
    for (const auto& d : ListDevices()) {
        if (d.index == index) return d.name;
    }
    return {};
}

bool InitOutputByName(const std::string& deviceName, const OutputConfig& config) {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.started) return Fail(kErrorAlready);
    s.config = Clamped(config);
    auto device = OpenDeviceLocked(deviceName);
    if (!device) return false;
    int index = -1;
    if (!deviceName.empty()) {
        index = 0;
        for (const auto& d : ListDevices()) {
            if (d.name == deviceName) index = d.index;
        }
    }
    return StartLocked(std::move(device), index, deviceName);
}

bool InitOutput(int deviceIndex, const OutputConfig& config) {
    if (deviceIndex == -1) return InitOutputByName("", config);
    const std::string name = DeviceName(deviceIndex);
    if (name.empty()) return Fail(kErrorDevice);
    return InitOutputByName(name, config);
}

bool SwitchOutputByName(const std::string& deviceName) {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.started) return Fail(kErrorInit);
    int index = -1;
    if (!deviceName.empty()) {
        index = 0;
        for (const auto& d : ListDevices()) {
            if (d.name == deviceName) index = d.index;
        }
    }
    // The old device is closed first: some servers allow one stream per client and device.
    s.device.reset();
    if (auto device = OpenDeviceLocked(deviceName)) {
        SetDeviceLocked(std::move(device), index, deviceName);
        s.wakeRequested = true;
        s.wake.notify_all();
        return true;
    }
    const int error = LastError();
    if (auto fallback = OpenDeviceLocked("")) SetDeviceLocked(std::move(fallback), -1, "");
    s.wakeRequested = true;
    s.wake.notify_all();
    return Fail(error);
}

bool SwitchOutput(int deviceIndex) {
    if (deviceIndex == -1) return SwitchOutputByName("");
    const std::string name = DeviceName(deviceIndex);
    if (name.empty()) return Fail(kErrorDevice);
    return SwitchOutputByName(name);
}

int CurrentDevice() {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    return s.started ? s.deviceIndex : 0;
}

std::string CurrentDeviceName() {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    return s.deviceName;
}

bool IsOutputStarted() {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    return s.started;
}

bool SetOutputTiming(int bufferMs, int updatePeriodMs) {
    OutputState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.started) return Fail(kErrorInit);
    s.config.bufferMs = std::clamp(bufferMs, 100, 5000);
    s.config.updatePeriodMs = std::clamp(updatePeriodMs, 5, 500);
    return true;
}

void FreeOutput() {
    OutputState& s = State();
    std::thread thread;
    {
        std::lock_guard lock(s.mutex);
        if (!s.started) return;
        s.quit = true;
        thread = std::move(s.updateThread);
    }
    s.wake.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard lock(s.mutex);
    s.device.reset();
    s.started = false;
    s.deviceIndex = 0;
    s.deviceName.clear();
}

}  // namespace corvellum::engine
