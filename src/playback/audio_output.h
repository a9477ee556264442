// Starting the audio output on the saved device, and moving playback to another device.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "playback/player_context.h"

namespace corvellum {

struct AudioOutputOptions {
    // "null" and "file:" devices only: run as fast as the engine produces (tests, rendering).
    bool fastAsPossible = false;
};

// The index of the enabled device named exactly `deviceName`; -1 for an empty or unknown name.
int ResolveOutputDevice(const std::string& deviceName);

// Starts the output on Playback/DeviceName, falling back to the default device (the saved name
// is then cleared), sets up MIDI and the network configuration. Shows "Failed to initialize
// BASS audio library." and returns false when no device starts.
bool InitAudioOutput(PlayerContext& ctx, const AudioOutputOptions& options = {});

// Moves the output to a device index, keeping what plays, its position and its paused state.
// On failure the output falls back to the default device when it can, and false is returned.
bool ReinitOutputOnDevice(PlayerContext& ctx, int index);

// The user's device choice (index 1 and up): switches, saves and announces the outcome.
void PlayerSwitchDevice(PlayerContext& ctx, int index);

// The output devices as last fetched; the UI thread reads it without waiting on the sound
// server (empty before the first fetch has come back).
const std::vector<engine::DeviceInfo>& KnownOutputDevices();
// Fetches the device list on a worker; the list is stored, then `then` runs, both on the UI
// thread through the dispatcher. A fetch already under way serves this request too.
void RefreshOutputDevices(PlayerContext& ctx, std::function<void()> then = {});

// At exit: releases what plays and stops the output.
void ShutDownAudioOutput(PlayerContext& ctx);

}  // namespace corvellum
