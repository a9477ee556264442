// An output device: pulls mixed frames from the Mixer at the mix rate, two channels, float.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace corvellum::engine {

class OutputDevice {
  public:
    virtual ~OutputDevice() = default;
    virtual bool start() = 0;  // begins pulling
    virtual void pause(bool paused) = 0;
    virtual bool lost() const { return false; }
    // The rate the device pulls at, which the mix runs at.
    virtual int rate() const = 0;
    // Wakes a fast device waiting for data.
    virtual void poke() {}
    // Mixed frames the device has taken but not yet played out.
    virtual int latencyFrames() const { return 0; }
};

// Devices of the sound server through SDL2 (index 1..n).
std::vector<DeviceInfo> ListServerDevices();
// `name` empty = the server's default, opened at its own native rate (`rate` only when the
// server does not tell). Null with LastError set on failure.
std::unique_ptr<OutputDevice> OpenServerDevice(const std::string& name, int rate);

// "null" and "file:PATH.wav". `wakeProducer` is called after a fast device consumed data.
std::unique_ptr<OutputDevice> OpenVirtualDevice(const std::string& name, int rate, bool fast,
                                                std::function<void()> wakeProducer);
bool IsVirtualDeviceName(const std::string& name);

}  // namespace corvellum::engine
