// What the Options dialog's controls hold, as plain values: filled from the settings when the
// dialog opens and read back from the controls on OK. Edits keep their typed text, combos
// their selected line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace corvellum {

struct OutputDeviceLine {
    int index = 0;  // the engine's device number
    std::string name;
    bool isDefault = false;
    bool enabled = true;
};

// The stream effects (Volume, Pitch, Tempo, Rate) and DSP effects 1..7 by index.
inline constexpr int kStreamEffectCount = 4;

struct OptionsForm {
    // Playback
    std::vector<OutputDeviceLine> devices;  // enabled devices only
    int deviceLine = -1;                    // selected line, -1 when the list is empty
    int openedDeviceLine = -1;              // the line selected when the dialog opened
    bool allowAmplify = false;
    bool rememberState = false;
    int rememberPosLine = 0;
    bool bringToFront = false;
    bool loadFolder = false;
    bool minimizeToTray = false;
    bool showTitleInWindow = false;
    bool autoAdvance = false;
    bool playlistFollow = false;
    bool checkForUpdates = false;
    bool allowMultipleInstances = false;
    bool registerFileTypes = false;
    std::string rewindOnPauseMs;
    int volumeStepLine = 1;
    int languageLine = 0;  // 0 English, 1 Français
    // Recording
    std::string recordingPath;
    std::string recordingTemplate;
    int recordingFormat = 0;
    int bitrateLine = 2;
    // Downloads
    std::string downloadsPath;
    bool organizeByFeed = false;
    // Speech
    bool speakTrackChange = false;
    bool speakVolume = false;
    bool speakEffect = false;
    bool speakYouTubeEffects = false;
    // Per group: 0 spoken, 1 short tone, 2 nothing (transport, volume and effects, track
    // changes, stream titles, downloads and progress).
    std::array<int, 5> verbosity{};
    int toneLevelLine = 4;
    bool sleepExtendOnKey = false;
    int speechOutputLine = 0;  // 0 speech, 1 screen reader, 2 both
    // Movement
    std::array<bool, kSeekUnitCount> seekUnits{};
    bool chapterSeek = false;
    // Effects
    std::array<bool, kStreamEffectCount> streamEffects{};
    int rateStepMode = 0;
    int reverbAlgorithm = 0;
    std::array<bool, 8> dspEffects{};  // 1..7 used; 6 Convolution, 7 3D Audio
    std::string impulseResponseName;   // shown only
    // Advanced
    int bufferSizeLine = 3;
    int updatePeriodLine = 4;
    int tempoAlgorithm = 0;
    std::string eqBass, eqMid, eqTreble;
    bool legacyVolume = false;
    bool disableBatchDelay = false;
    // YouTube
    std::string apiKey;
    bool clearCacheOnExit = false;
    bool autoUpdateYtdlp = true;
    std::string cacheLimitMB;
    // SoundTouch
    bool antiAliasFilter = false;
    bool quickAlgorithm = false;
    bool preventClick = false;
    int aaFilterLengthLine = 2;
    int interpolation = 0;
    std::string sequenceMs, seekWindowMs, overlapMs;
    // Speedy, Signalsmith, MIDI
    bool nonlinearSpeedup = false;
    int signalsmithPreset = 0;
    std::string tonalityLimit;
    std::string soundFont;
    std::string maxVoices;
    bool sincInterp = false;
};

// What the form shows besides Settings: the running player's state.
struct OptionsFormSources {
    std::vector<OutputDeviceLine> devices;  // as the engine lists them, disabled ones included
    int currentDevice = -1;                 // -1 while the default device is in use
    std::array<bool, 8> dspEffects{};
    std::string convolutionIR;
};

// The bitrate combo is enabled only for MP3 and OGG.
bool BitrateApplies(int recordingFormat);

// Fills every control's value. An empty recording folder is replaced by musicFolder, which is
// also stored into settings at once (so OK and the recorder agree on it).
OptionsForm FillOptionsForm(Settings& settings, const OptionsFormSources& sources,
                            const std::string& musicFolder);

}  // namespace corvellum
