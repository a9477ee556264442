#include "engine/output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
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

// A lost device that will not reopen is retried after this delay, doubled after each failure.
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(4000);

struct OutputState {
    // Serialises starting, stopping and changing the device. Opening or closing a device can
    // wait on the sound server, so it happens under this lock only, never under `mutex`, which
    // volume, play and attribute calls take.
    std::mutex deviceMutex;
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
    std::uint64_t deviceSerial = 0;  // changes with every device put in place
    std::thread updateThread;
    std::atomic<bool> simulateLoss{false};
    // Copies of the configuration that stream calls read without any lock.
    std::atomic<int> mixRate{kDefaultMixRate};
    std::atomic<int> bufferMs{500};
    std::atomic<bool> logCurve{true};
    std::atomic<int> latencyFrames{0};
    // Test hooks.
    std::atomic<int> openDelayMs{0};
    std::atomic<bool> failThreadStart{false};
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

// `name` empty = the default device. Called without the state lock: it may wait on the server.
std::unique_ptr<OutputDevice> OpenDevice(const std::string& name, int rate, bool fast) {
    OutputState& s = State();
    if (const int delay = s.openDelayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::string chosen = name.empty() ? EnvDevice() : name;
    if (IsVirtualDeviceName(chosen)) {
        return OpenVirtualDevice(chosen, rate, fast, [] { RequestWake(); });
    }
    return OpenServerDevice(chosen, rate);
}

// Puts a device in place, under the state lock. Returns the previous one, to be closed after
// the lock is let go.
std::unique_ptr<OutputDevice> SetDeviceLocked(std::unique_ptr<OutputDevice> device, int index,
                                              const std::string& name) {
    OutputState& s = State();
    std::unique_ptr<OutputDevice> old = std::move(s.device);
    if (old) old->pause(true);  // the old device stops pulling before the new one starts
    s.device = std::move(device);
    ++s.deviceSerial;
    s.deviceIndex = index;
    s.deviceName = name;
    s.device->start();
    s.latencyFrames.store(s.device->latencyFrames());
    s.devicePaused = true;
    if (TheMixer().anyActive()) {
        s.device->pause(false);
        s.devicePaused = false;
    }
    return old;
}

// The mix runs at the device's rate: streams queued at another rate drop what they queued and
// go on from what was heard. Called without the state lock, before the device is put in place.
void AdoptMixRate(int rate) {
    State().mixRate = rate;
    for (auto& stream : LiveStreams()) {
        std::lock_guard streamLock(stream->mutex);
        stream->resetForMixRate(rate);
    }
}

// The index of a device name for the records; -1 for the default, 0 when not listed.
int IndexOfName(const std::string& deviceName) {
    if (deviceName.empty()) return -1;
    int index = 0;
    for (const auto& d : ListDevices()) {
        if (d.name == deviceName) index = d.index;
    }
    return index;
}

// The update thread's handling of a lost device: continue on the default one, the streams
// keeping their queues. Called without the state lock; skipped while a device change is under
// way (that change opens a device itself).
void RecoverLostDevice(std::uint64_t lost, int rate, bool fast) {
    OutputState& s = State();
    std::unique_lock devices(s.deviceMutex, std::try_to_lock);
    if (!devices.owns_lock()) return;
    {
        std::lock_guard lock(s.mutex);
        if (s.quit || s.deviceSerial != lost) return;  // replaced meanwhile
    }
    auto fallback = OpenDevice("", rate, fast);
    if (fallback) AdoptMixRate(fallback->rate());
    std::unique_ptr<OutputDevice> old;
    {
        std::lock_guard lock(s.mutex);
        if (!fallback || s.quit || s.deviceSerial != lost) return;
        old = SetDeviceLocked(std::move(fallback), -1, "");
    }
}

void UpdateLoop() {
    OutputState& s = State();
    std::vector<std::function<void()>> due;
    auto idleSince = std::chrono::steady_clock::now();
    auto retryDelay = kFirstRetry;
    auto nextRetry = std::chrono::steady_clock::time_point{};
    std::uint64_t lost = 0;  // serial of the device found lost, until it is replaced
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
        if (lost != 0 && s.deviceSerial != lost) {
            lost = 0;  // replaced, by a switch or by the recovery below
            retryDelay = kFirstRetry;
        }
        if (s.device && (s.simulateLoss.exchange(false) || s.device->lost())) lost = s.deviceSerial;
        if (lost != 0 && std::chrono::steady_clock::now() >= nextRetry) {
            const int rate = s.config.sampleRate;
            const bool fast = s.config.fastAsPossible;
            lock.unlock();
            RecoverLostDevice(lost, rate, fast);
            lock.lock();
            if (s.deviceSerial != lost) {
                lost = 0;
                retryDelay = kFirstRetry;
            } else {
                // The server keeps refusing: try again later, less and less often.
                nextRetry = std::chrono::steady_clock::now() + retryDelay;
                retryDelay = std::min(retryDelay * 2, kLongestRetry);
            }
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

void PublishConfigLocked() {
    OutputState& s = State();
    s.bufferMs = s.config.bufferMs;
    s.logCurve = s.config.logVolumeCurve;
}

}  // namespace

int OutputMixRate() {
    OutputState& s = State();
    return s.mixRate.load();
}

int OutputBufferMs() {
    return State().bufferMs.load();
}

bool OutputLogCurve() {
    return State().logCurve.load();
}

int OutputLatencyFrames() {
    return State().latencyFrames.load();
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

void SetDeviceOpenDelayForTest(int ms) {
    State().openDelayMs.store(ms);
}

void FailNextThreadStartForTest() {
    State().failThreadStart.store(true);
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
    std::lock_guard devices(s.deviceMutex);
    const OutputConfig clamped = Clamped(config);
    {
        std::lock_guard lock(s.mutex);
        if (s.started) return Fail(kErrorAlready);
    }
    TheMixer().resetOutputState();
    auto device = OpenDevice(deviceName, clamped.sampleRate, clamped.fastAsPossible);
    if (!device) return false;
    AdoptMixRate(device->rate());
    const int index = IndexOfName(deviceName);
    std::unique_lock lock(s.mutex);
    s.config = clamped;
    s.quit = false;
    SetDeviceLocked(std::move(device), index, deviceName);
    try {
        if (s.failThreadStart.exchange(false))
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        s.updateThread = std::thread(UpdateLoop);
    } catch (const std::system_error&) {
        // No update thread, no output: back to the state before the call.
        std::unique_ptr<OutputDevice> opened = std::move(s.device);
        s.deviceIndex = 0;
        s.deviceName.clear();
        s.devicePaused = true;
        lock.unlock();
        opened.reset();
        return Fail(kErrorMem);
    }
    s.started = true;
    PublishConfigLocked();
    return true;
}

bool InitOutput(int deviceIndex, const OutputConfig& config) {
    if (deviceIndex == -1) return InitOutputByName("", config);
    const std::string name = DeviceName(deviceIndex);
    if (name.empty()) return Fail(kErrorDevice);
    return InitOutputByName(name, config);
}

bool SwitchOutputByName(const std::string& deviceName) {
    OutputState& s = State();
    std::lock_guard devices(s.deviceMutex);
    int rate = 0;
    bool fast = false;
    std::unique_ptr<OutputDevice> old;
    {
        std::lock_guard lock(s.mutex);
        if (!s.started) return Fail(kErrorInit);
        rate = s.config.sampleRate;
        fast = s.config.fastAsPossible;
        // The old device is closed first: some servers allow one stream per client and device.
        old = std::move(s.device);
        ++s.deviceSerial;
        s.devicePaused = true;
    }
    old.reset();
    const int index = IndexOfName(deviceName);
    auto device = OpenDevice(deviceName, rate, fast);
    int error = kErrorOk;
    if (!device) {
        error = LastError();
        device = OpenDevice("", rate, fast);
    }
    if (device) AdoptMixRate(device->rate());
    {
        std::lock_guard lock(s.mutex);
        if (device) {
            SetDeviceLocked(std::move(device), error == kErrorOk ? index : -1,
                            error == kErrorOk ? deviceName : std::string());
        }
        s.wakeRequested = true;
    }
    s.wake.notify_all();
    if (error != kErrorOk) return Fail(error);
    return true;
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
    PublishConfigLocked();
    return true;
}

void FreeOutput() {
    OutputState& s = State();
    std::lock_guard devices(s.deviceMutex);
    std::thread thread;
    {
        std::lock_guard lock(s.mutex);
        if (!s.started) return;
        s.quit = true;
        thread = std::move(s.updateThread);
    }
    s.wake.notify_all();
    if (thread.joinable()) thread.join();
    std::unique_ptr<OutputDevice> device;
    {
        std::lock_guard lock(s.mutex);
        device = std::move(s.device);
        s.started = false;
        s.deviceIndex = 0;
        s.deviceName.clear();
        s.devicePaused = true;
        s.mixRate = kDefaultMixRate;
        s.latencyFrames.store(0);
    }
    device.reset();
}

}  // namespace corvellum::engine
