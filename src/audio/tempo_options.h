// Options the processors take from the settings at create(). The caller copies them from the
// settings record (sections SoundTouch, Speedy, Signalsmith) with SetTempoOptions; a change
// takes effect for the next stream created.
#pragma once

namespace corvellum {

struct SoundTouchOptions {
    bool antiAliasFilter = true;
    int aaFilterLength = 32;
    bool quickAlgorithm = false;
    int sequenceMs = 82;
    int seekWindowMs = 28;
    int overlapMs = 8;
    bool preventClick = true;  // no click when tempo, pitch or rate change
};

struct SpeedyOptions {
    bool nonlinearSpeedup = true;
};

struct SignalsmithOptions {
    int preset = 0;         // 0 default, 1 cheaper
    int tonalityLimit = 0;  // Hz, 0 = no limit
};

struct TempoOptions {
    SoundTouchOptions soundTouch;
    SpeedyOptions speedy;
    SignalsmithOptions signalsmith;
};

void SetTempoOptions(const TempoOptions& options);
TempoOptions GetTempoOptions();

}  // namespace corvellum
