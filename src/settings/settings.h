// The in-memory mirror of Corvellum.ini: one field per key, grouped by section.
// Values are already clamped as loading requires; strings are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/screen_reader.h"

namespace corvellum {

struct PlaybackSection {
    std::string deviceName;  // empty = system default
    std::int32_t rewindOnPauseMs = 0;
    bool allowAmplify = false;
    bool rememberState = false;
    std::int32_t rememberPosMinutes = 0;
    bool bringToFront = true;
    bool minimizeToTray = true;
    bool loadFolder = false;
    bool registerFileTypes = false;
    float volumeStep = 0.02f;  // stored as a percentage
    bool showTitleInWindow = true;
    float volume = 1.0f;  // linear factor, stored as a percentage
    float pitch = 0.0f;   // semitones
    float tempo = 0.0f;   // percent
    float rate = 1.0f;    // factor
    bool shuffle = false;
    bool autoAdvance = true;
    std::int32_t repeatMode = 0;  // 0 off, 1 track, 2 all
    bool playlistFollow = true;
    bool checkForUpdates = true;
    bool allowMultipleInstances = false;

    bool operator==(const PlaybackSection&) const = default;
};

struct AdvancedSection {
    std::int32_t bufferSize = 500;    // ms
    std::int32_t updatePeriod = 100;  // ms
    std::int32_t tempoAlgorithm = 0;  // 0 SoundTouch, 1 Speedy, 2 Signalsmith
    bool legacyVolume = false;
    bool disableBatchDelay = false;
    float eqBassFreq = 50.0f;
    float eqMidFreq = 1000.0f;
    float eqTrebleFreq = 12000.0f;

    bool operator==(const AdvancedSection&) const = default;
};

struct SoundTouchSection {
    bool antiAliasFilter = true;
    std::int32_t aaFilterLength = 32;
    bool quickAlgorithm = false;
    std::int32_t sequenceMs = 82;
    std::int32_t seekWindowMs = 28;
    std::int32_t overlapMs = 8;
    bool preventClick = true;  // no click when tempo, pitch or rate change
    std::int32_t algorithm = 1;

    bool operator==(const SoundTouchSection&) const = default;
};

struct SpeedySection {
    bool nonlinearSpeedup = true;

    bool operator==(const SpeedySection&) const = default;
};

struct SignalsmithSection {
    std::int32_t preset = 0;         // 0 default, 1 cheaper
    std::int32_t tonalityLimit = 0;  // Hz, 0 = no limit

    bool operator==(const SignalsmithSection&) const = default;
};

// Stream effect flags decide only whether the parameter takes part in cycling.
struct EffectsSection {
    std::int32_t reverbAlgorithm = 0;  // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2
    bool volume = true;
    bool pitch = false;
    bool tempo = false;
    bool rate = false;
    std::int32_t currentEffect = 0;
    std::int32_t rateStepMode = 0;  // 0 linear, 1 semitones

    bool operator==(const EffectsSection&) const = default;
};

struct MidiSection {
    std::string soundFont;
    std::int32_t maxVoices = 128;
    bool sincInterp = false;

    bool operator==(const MidiSection&) const = default;
};

struct YouTubeSection {
    // Never taken from the file: detected at each start, then written back.
    std::string ytdlpPath;
    // A credential: kept in the secret store, never written to the file.
    std::string apiKey;
    bool videoMode = false;
    bool clearCacheOnExit = false;
    std::int32_t cacheLimitMB = 0;  // 0 = no limit
    bool autoUpdateYtdlp = true;    // refresh our yt-dlp copy a few seconds after start

    bool operator==(const YouTubeSection&) const = default;
};

struct DownloadsSection {
    std::string path;  // empty = none chosen yet
    bool organizeByFeed = false;

    bool operator==(const DownloadsSection&) const = default;
};

struct RecordingSection {
    std::string path;  // empty = default folder
    std::string filenameTemplate = "%Y-%m-%d_%H-%M-%S";
    std::int32_t format = 0;  // 0 WAV, 1 MP3, 2 OGG, 3 FLAC
    std::int32_t bitrate = 192;

    bool operator==(const RecordingSection&) const = default;
};

struct SpeechSection {
    bool trackChange = false;
    bool volume = true;
    bool effect = true;
    bool ytHybrid = true;
    // Where announcements go: written as "speech", "screen-reader" or "both".
    SpeechOutput output = SpeechOutput::kSpeech;

    bool operator==(const SpeechSection&) const = default;
};

inline constexpr int kSeekUnitCount = 12;

struct MovementSection {
    // Offered seek units in index order: 1s 5s 10s 30s 1m 5m 10m 30m 1h 1t 5t 10t.
    std::array<bool, kSeekUnitCount> seekUnits{false, true,  false, false, false, false,
                                               false, false, false, false, false, false};
    bool chapterSeek = true;
    std::int32_t currentSeek = 1;  // 12 (chapters) may be set at run time

    bool operator==(const MovementSection&) const = default;
};

struct VideoSection {
    bool hardwareDecoding = true;
    std::string videoOutput = "gpu";

    bool operator==(const VideoSection&) const = default;
};

// Web service hosts: each a host name or a base URL "scheme://host[:port]".
// The environment overrides of network_hosts.h win over these at run time.
struct NetworkSection {
    std::string radioBrowserHost = "all.api.radio-browser.info";
    std::string tuneInHost = "opml.radiotime.com";
    std::string iHeartHost = "api.iheart.com";
    std::string iTunesHost = "itunes.apple.com";
    std::string youTubeApiBase = "www.googleapis.com";
    std::string youTubeWebBase = "www.youtube.com";
    std::string gitHubApiBase = "api.github.com";
    std::string gitHubWebBase = "github.com";
    // OWNER/NAME of the program's releases (not a host: checked by UpdateRepository).
    std::string updateRepository = "Quillhaven/Corvellum";
    // Ed25519 public keys (minisign form) that must sign releases, besides those built in.
    std::string updateSigningKeys;

    bool operator==(const NetworkSection&) const = default;
};

struct GeneralSection {
    std::string language;  // "en" or "fr" once loaded

    bool operator==(const GeneralSection&) const = default;
};

// How each group of announcements reaches the user: kVerbositySpoken, a short tone instead,
// or nothing.
inline constexpr std::int32_t kVerbositySpoken = 0;
inline constexpr std::int32_t kVerbosityTone = 1;
inline constexpr std::int32_t kVerbositySilent = 2;

// The message history, where-am-I and sleep timer features, and the verbosity per group.
struct AnnouncementsSection {
    std::int32_t transport = kVerbositySpoken;
    std::int32_t volumeAndEffects = kVerbositySpoken;
    std::int32_t trackChanges = kVerbositySpoken;
    std::int32_t streamTitles = kVerbositySpoken;
    std::int32_t downloads = kVerbositySpoken;
    std::int32_t toneLevel = 50;  // percent of the music's level
    // A key pressed while the sleep timer fades out gives 15 more minutes.
    bool sleepExtendOnKey = false;

    bool operator==(const AnnouncementsSection&) const = default;
};

struct Settings {
    PlaybackSection playback;
    AdvancedSection advanced;
    SoundTouchSection soundTouch;
    SpeedySection speedy;
    SignalsmithSection signalsmith;
    EffectsSection effects;
    MidiSection midi;
    YouTubeSection youTube;
    DownloadsSection downloads;
    RecordingSection recording;
    SpeechSection speech;
    MovementSection movement;
    VideoSection video;
    NetworkSection network;
    GeneralSection general;
    AnnouncementsSection announcements;

    bool operator==(const Settings&) const = default;
};

}  // namespace corvellum
