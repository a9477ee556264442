// Reading the main sections of Corvellum.ini into Settings, with the clamps of each key.
#include <algorithm>
#include <cmath>

#include "settings/profile_values.h"
#include "settings/settings_file.h"

namespace corvellum {

namespace {

// Buffer sizes are in UTF-16 units and include a terminator, so a value keeps at most size minus
// one units; a device name, for example, is cut to 255.
constexpr std::size_t kDeviceBuffer = 256;
// Paths and every Network host or base are cut to 259 units.
constexpr std::size_t kPathBuffer = 260;
// Room for a few keys of 56 characters each.
constexpr std::size_t kSigningKeysBuffer = 1024;
constexpr std::size_t kLongStringBuffer = 512;
constexpr std::size_t kShortStringBuffer = 64;
constexpr std::size_t kLanguageBuffer = 8;

// Key names in the same index order as MovementSection::seekUnits; ReadMovement pairs them by
// index.
constexpr std::array<const char*, kSeekUnitCount> kSeekKeys = {
    "Seek1s",  "Seek5s",  "Seek10s", "Seek30s", "Seek1m", "Seek5m",
    "Seek10m", "Seek30m", "Seek1h",  "Seek1t",  "Seek5t", "Seek10t"};

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return std::clamp(v, lo, hi);
}

// Clamping happens in double before narrowing, so the cast to float only ever sees values inside
// lo..hi.
float ClampFloat(double v, double lo, double hi) {
    return static_cast<float>(std::clamp(v, lo, hi));
}

// Outside lo..hi the key falls back to 0 rather than to the nearest limit.
std::int32_t ZeroIfOutside(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    // For example, RepeatMode=7 reads as 0 (off), not as 2.
    return (v < lo || v > hi) ? 0 : v;
}

// Keys are read in order because the Volume ceiling depends on allowAmplify, which is read
// earlier.
void ReadPlayback(const IniDocument& doc, PlaybackSection& p) {
    const char* s = "Playback";
    p.deviceName = ReadProfileString(doc, s, "DeviceName", "", kDeviceBuffer);
    // Negative values become 0; there is no upper bound.
    p.rewindOnPauseMs = std::max(0, ReadProfileInt(doc, s, "RewindOnPauseMs", 0));
    p.allowAmplify = ReadProfileBool(doc, s, "AllowAmplify", false);
    p.rememberState = ReadProfileBool(doc, s, "RememberState", false);
    p.rememberPosMinutes = ReadProfileInt(doc, s, "RememberPosMinutes", 0);
    p.bringToFront = ReadProfileBool(doc, s, "BringToFront", true);
    p.minimizeToTray = ReadProfileBool(doc, s, "MinimizeToTray", true);
    p.loadFolder = ReadProfileBool(doc, s, "LoadFolder", false);
    p.registerFileTypes = ReadProfileBool(doc, s, "RegisterFileTypes", false);
    // Stored as a whole percentage: 2 gives 0.02, and 0 is lifted to 0.01 while 40 is cut to 0.25.
    p.volumeStep = ClampFloat(ReadProfileInt(doc, s, "VolumeStep", 2) / 100.0, 0.01, 0.25);
    p.showTitleInWindow = ReadProfileBool(doc, s, "ShowTitleInWindow", true);
    // Amplify lifts the ceiling from 100% to 400%, so Volume=250 reads as 2.5 with amplify on and
    // 1.0 with it off.
    double volumeLimit = p.allowAmplify ? 4.0 : 1.0;
    p.volume = ClampFloat(ReadProfileInt(doc, s, "Volume", 100) / 100.0, 0.0, volumeLimit);
    // Float keys go through atof, so "abc" gives 0 and "1.5x" gives 1.5 before the clamp.
    p.pitch = ClampFloat(ReadProfileFloat(doc, s, "Pitch", "0"), -12.0, 12.0);
    p.tempo = ClampFloat(ReadProfileFloat(doc, s, "Tempo", "0"), -75.0, 200.0);
    // Text without a number gives 0, which the clamp lifts to 0.25, not to the 1.0 default.
    p.rate = ClampFloat(ReadProfileFloat(doc, s, "Rate", "1.0"), 0.25, 4.0);
    p.shuffle = ReadProfileBool(doc, s, "Shuffle", false);
    p.autoAdvance = ReadProfileBool(doc, s, "AutoAdvance", true);
    p.repeatMode = ZeroIfOutside(ReadProfileInt(doc, s, "RepeatMode", 0), 0, 2);
    p.playlistFollow = ReadProfileBool(doc, s, "PlaylistFollow", true);
    p.checkForUpdates = ReadProfileBool(doc, s, "CheckForUpdates", true);
    p.allowMultipleInstances = ReadProfileBool(doc, s, "AllowMultipleInstances", false);
}

void ReadAdvanced(const IniDocument& doc, AdvancedSection& a) {
    const char* s = "Advanced";
    // Out-of-range values go to the nearest limit: BufferSize=50 reads as 100.
    a.bufferSize = Clamp(ReadProfileInt(doc, s, "BufferSize", 500), 100, 5000);
    a.updatePeriod = Clamp(ReadProfileInt(doc, s, "UpdatePeriod", 100), 5, 500);
    // Unlike the clamps around it, an unknown algorithm number falls back to 0.
    a.tempoAlgorithm = ZeroIfOutside(ReadProfileInt(doc, s, "TempoAlgorithm", 0), 0, 2);
    a.legacyVolume = ReadProfileBool(doc, s, "LegacyVolume", false);
    a.disableBatchDelay = ReadProfileBool(doc, s, "DisableBatchDelay", false);
    // The EQ frequencies are not clamped; unparsable text gives 0.
    a.eqBassFreq = static_cast<float>(ReadProfileFloat(doc, s, "EQBassFreq", "50"));
    a.eqMidFreq = static_cast<float>(ReadProfileFloat(doc, s, "EQMidFreq", "1000"));
    a.eqTrebleFreq = static_cast<float>(ReadProfileFloat(doc, s, "EQTrebleFreq", "12000"));
}

void ReadTempoSections(const IniDocument& doc, Settings& out) {
    const char* s = "SoundTouch";
    SoundTouchSection& t = out.soundTouch;
    t.antiAliasFilter = ReadProfileBool(doc, s, "AntiAliasFilter", true);
    t.aaFilterLength = Clamp(ReadProfileInt(doc, s, "AAFilterLength", 32), 8, 128);
    t.quickAlgorithm = ReadProfileBool(doc, s, "QuickAlgorithm", false);
    t.sequenceMs = Clamp(ReadProfileInt(doc, s, "SequenceMs", 82), 0, 200);
    t.seekWindowMs = Clamp(ReadProfileInt(doc, s, "SeekWindowMs", 28), 0, 100);
    t.overlapMs = Clamp(ReadProfileInt(doc, s, "OverlapMs", 8), 0, 50);
    t.preventClick = ReadProfileBool(doc, s, "PreventClick", true);
    // Clamped rather than zeroed, so Algorithm=5 reads as 2.
    t.algorithm = Clamp(ReadProfileInt(doc, s, "Algorithm", 1), 0, 2);

    out.speedy.nonlinearSpeedup = ReadProfileBool(doc, "Speedy", "NonlinearSpeedup", true);
    out.signalsmith.preset = Clamp(ReadProfileInt(doc, "Signalsmith", "Preset", 0), 0, 1);
    out.signalsmith.tonalityLimit =
        Clamp(ReadProfileInt(doc, "Signalsmith", "TonalityLimit", 0), 0, 20000);
}

// The four cycling flags are read before CurrentEffect, because it is checked against them.
void ReadEffects(const IniDocument& doc, EffectsSection& e) {
    const char* s = "Effects";
    e.reverbAlgorithm = Clamp(ReadProfileInt(doc, s, "ReverbAlgorithm", 0), 0, 3);
    e.volume = ReadProfileBool(doc, s, "Volume", true);
    e.pitch = ReadProfileBool(doc, s, "Pitch", false);
    e.tempo = ReadProfileBool(doc, s, "Tempo", false);
    e.rate = ReadProfileBool(doc, s, "Rate", false);
    // Index order volume, pitch, tempo, rate is the numbering CurrentEffect uses.
    const std::array<bool, 4> enabled = {e.volume, e.pitch, e.tempo, e.rate};
    std::int32_t current = ReadProfileInt(doc, s, "CurrentEffect", 0);
    // The range test comes first, so enabled is never indexed outside 0..3. An invalid or disabled
    // choice moves to the first enabled effect: CurrentEffect=1 with only Tempo and Rate on gives
    // 2. With none enabled it becomes 0.
    if (current < 0 || current > 3 || !enabled[current]) {
        auto first = std::find(enabled.begin(), enabled.end(), true);
        current = first == enabled.end() ? 0 : static_cast<std::int32_t>(first - enabled.begin());
    }
    e.currentEffect = current;
    e.rateStepMode = ZeroIfOutside(ReadProfileInt(doc, s, "RateStepMode", 0), 0, 1);
}

void ReadMovement(const IniDocument& doc, MovementSection& m) {
    const char* s = "Movement";
    for (int i = 0; i < kSeekUnitCount; ++i) {
        // Only index 1 (5s) defaults to on, matching the struct's default array.
        m.seekUnits[i] = ReadProfileBool(doc, s, kSeekKeys[i], i == 1);
    }
    m.chapterSeek = ReadProfileBool(doc, s, "ChapterSeek", true);
    std::int32_t current = ReadProfileInt(doc, s, "CurrentSeek", 1);
    // A stored 12 (chapters) fails the range test here, so it is never kept across a load. With no
    // unit enabled the result is 1, whether or not that unit is on.
    if (current < 0 || current >= kSeekUnitCount || !m.seekUnits[current]) {
        auto first = std::find(m.seekUnits.begin(), m.seekUnits.end(), true);
        current =
            first == m.seekUnits.end() ? 1 : static_cast<std::int32_t>(first - m.seekUnits.begin());
    }
    m.currentSeek = current;
}

void ReadMediaSections(const IniDocument& doc, Settings& out) {
    out.midi.soundFont = ReadProfileString(doc, "MIDI", "SoundFont", "", kPathBuffer);
    // MaxVoices is held to 1..1000; 0 reads as 1.
    out.midi.maxVoices = Clamp(ReadProfileInt(doc, "MIDI", "MaxVoices", 128), 1, 1000);
    out.midi.sincInterp = ReadProfileBool(doc, "MIDI", "SincInterp", false);

    // YtdlpPath is deliberately not read: yt-dlp is located afresh at every start.
    out.youTube.apiKey = ReadProfileString(doc, "YouTube", "ApiKey", "", kLongStringBuffer);
    out.youTube.videoMode = ReadProfileBool(doc, "YouTube", "VideoMode", false);
    out.youTube.clearCacheOnExit = ReadProfileBool(doc, "YouTube", "ClearCacheOnExit", false);
    out.youTube.autoUpdateYtdlp = ReadProfileBool(doc, "YouTube", "AutoUpdateYtdlp", true);
    // Negative limits become 0, which means no limit.
    out.youTube.cacheLimitMB = std::max(0, ReadProfileInt(doc, "YouTube", "CacheLimitMB", 0));

    out.downloads.path = ReadProfileString(doc, "Downloads", "Path", "", kLongStringBuffer);
    out.downloads.organizeByFeed = ReadProfileBool(doc, "Downloads", "OrganizeByFeed", false);

    RecordingSection& r = out.recording;
    r.path = ReadProfileString(doc, "Recording", "Path", "", kLongStringBuffer);
    r.filenameTemplate =
        ReadProfileString(doc, "Recording", "Template", "%Y-%m-%d_%H-%M-%S", kLongStringBuffer);
    r.format = Clamp(ReadProfileInt(doc, "Recording", "Format", 0), 0, 3);
    // Bitrate is taken as stored, without a clamp.
    r.bitrate = ReadProfileInt(doc, "Recording", "Bitrate", 192);

    out.speech.trackChange = ReadProfileBool(doc, "Speech", "TrackChange", false);
    out.speech.volume = ReadProfileBool(doc, "Speech", "Volume", true);
    out.speech.effect = ReadProfileBool(doc, "Speech", "Effect", true);
    out.speech.ytHybrid = ReadProfileBool(doc, "Speech", "YTHybrid", true);
    out.speech.output =
        ParseSpeechOutput(ReadProfileString(doc, "Speech", "Output", "speech", kShortStringBuffer));

    out.video.hardwareDecoding = ReadProfileBool(doc, "Video", "HardwareDecoding", true);
    out.video.videoOutput =
        ReadProfileString(doc, "Video", "VideoOutput", "gpu", kShortStringBuffer);

    // Eight units hold only a short code; the raw value is resolved later in LoadSettings.
    out.general.language = ReadProfileString(doc, "General", "Language", "", kLanguageBuffer);
}

void ReadNetwork(const IniDocument& doc, NetworkSection& n) {
    // A default-built section supplies each host's default, so the defaults come from the struct's
    // initialisers alone.
    const NetworkSection d;
    const char* s = "Network";
    n.radioBrowserHost =
        ReadProfileString(doc, s, "RadioBrowserHost", d.radioBrowserHost, kPathBuffer);
    n.tuneInHost = ReadProfileString(doc, s, "TuneInHost", d.tuneInHost, kPathBuffer);
    n.iHeartHost = ReadProfileString(doc, s, "IHeartHost", d.iHeartHost, kPathBuffer);
    n.iTunesHost = ReadProfileString(doc, s, "ITunesHost", d.iTunesHost, kPathBuffer);
    n.youTubeApiBase = ReadProfileString(doc, s, "YouTubeApiBase", d.youTubeApiBase, kPathBuffer);
    n.youTubeWebBase = ReadProfileString(doc, s, "YouTubeWebBase", d.youTubeWebBase, kPathBuffer);
    n.gitHubApiBase = ReadProfileString(doc, s, "GitHubApiBase", d.gitHubApiBase, kPathBuffer);
    n.gitHubWebBase = ReadProfileString(doc, s, "GitHubWebBase", d.gitHubWebBase, kPathBuffer);
    n.updateRepository =
        ReadProfileString(doc, s, "UpdateRepository", d.updateRepository, kPathBuffer);
    // A longer value is cut at 1023 units.
    n.updateSigningKeys = ReadProfileString(doc, s, "UpdateSigningKeys", "", kSigningKeysBuffer);
}

void ReadAnnouncements(const IniDocument& doc, AnnouncementsSection& a) {
    const char* s = "Announcements";
    // One clamp to the three verbosity levels serves every group, so 5 reads as silent and -1 as
    // spoken.
    const auto level = [&](const char* key) {
        return Clamp(ReadProfileInt(doc, s, key, kVerbositySpoken), kVerbositySpoken,
                     kVerbositySilent);
    };
    a.transport = level("Transport");
    a.volumeAndEffects = level("VolumeAndEffects");
    a.trackChanges = level("TrackChanges");
    a.streamTitles = level("StreamTitles");
    a.downloads = level("Downloads");
    // Percent of the music's level, held to 0..100.
    a.toneLevel = Clamp(ReadProfileInt(doc, s, "ToneLevel", 50), 0, 100);
    a.sleepExtendOnKey = ReadProfileBool(doc, s, "SleepExtendOnKey", false);
}

}  // namespace

// Starts from a default Settings and lets each reader overwrite its part. No reader looks at
// fields another reader filled, so only the key order inside a reader matters. ytdlpPath keeps its
// empty default.
Settings ReadSettings(const IniDocument& doc) {
    Settings out;
    ReadPlayback(doc, out.playback);
    ReadAdvanced(doc, out.advanced);
    ReadTempoSections(doc, out);
    ReadEffects(doc, out.effects);
    ReadMovement(doc, out.movement);
    ReadMediaSections(doc, out);
    ReadNetwork(doc, out.network);
    ReadAnnouncements(doc, out.announcements);
    return out;
}

}  // namespace corvellum
