// Writing Settings back to Corvellum.ini, key by key in the file's customary order.
#include <cmath>

#include "settings/profile_values.h"
#include "settings/recent_files_store.h"
#include "settings/settings_file.h"

namespace corvellum {

namespace {

// Indexed like movement.seekUnits: WritePlaybackSecondGroup writes seekUnits[i] under
// kSeekKeys[i], so both must keep the same order. The array size ties it to kSeekUnitCount, and
// more names than that would not compile.
constexpr std::array<const char*, kSeekUnitCount> kSeekKeys = {
    "Seek1s",  "Seek5s",  "Seek10s", "Seek30s", "Seek1m", "Seek5m",
    "Seek10m", "Seek30m", "Seek1h",  "Seek1t",  "Seek5t", "Seek10t"};

// Rounds to the nearest whole percent instead of truncating. 0.29f is stored as about 0.28999999,
// so 28.999999 would truncate to 28, while llround gives 29.
std::int64_t Percent(float factor) {
    return std::llround(static_cast<double>(factor) * 100.0);
}

// Writes the first stretch of Playback keys. Volume and VolumeStep go through Percent and are
// stored as integers, so a volume of 0.8 is written as 80.
void WritePlaybackFirstGroup(IniDocument& doc, const PlaybackSection& p) {
    const char* s = "Playback";
    WriteProfileString(doc, s, "DeviceName", p.deviceName);
    WriteProfileInt(doc, s, "RewindOnPauseMs", p.rewindOnPauseMs);
    WriteProfileBool(doc, s, "AllowAmplify", p.allowAmplify);
    WriteProfileBool(doc, s, "RememberState", p.rememberState);
    WriteProfileInt(doc, s, "RememberPosMinutes", p.rememberPosMinutes);
    WriteProfileBool(doc, s, "BringToFront", p.bringToFront);
    WriteProfileBool(doc, s, "MinimizeToTray", p.minimizeToTray);
    WriteProfileBool(doc, s, "LoadFolder", p.loadFolder);
    WriteProfileBool(doc, s, "RegisterFileTypes", p.registerFileTypes);
    WriteProfileInt(doc, s, "VolumeStep", Percent(p.volumeStep));
    WriteProfileBool(doc, s, "ShowTitleInWindow", p.showTitleInWindow);
    WriteProfileInt(doc, s, "Volume", Percent(p.volume));
    // Pitch and Tempo pass 1 as the last WriteProfileFloat argument, while Rate passes 2.
    WriteProfileFloat(doc, s, "Pitch", p.pitch, 1);
    WriteProfileFloat(doc, s, "Tempo", p.tempo, 1);
    WriteProfileFloat(doc, s, "Rate", p.rate, 2);
}

// Writes Advanced, SoundTouch, Speedy, Signalsmith, the Effects reverb algorithm and MIDI. The
// Advanced EQ frequencies are written last, after the other sections, so the Advanced keys are
// written in two stretches.
void WriteAdvancedAndTempo(IniDocument& doc, const Settings& st) {
    const AdvancedSection& a = st.advanced;
    WriteProfileInt(doc, "Advanced", "BufferSize", a.bufferSize);
    WriteProfileInt(doc, "Advanced", "UpdatePeriod", a.updatePeriod);
    WriteProfileInt(doc, "Advanced", "TempoAlgorithm", a.tempoAlgorithm);
    WriteProfileBool(doc, "Advanced", "LegacyVolume", a.legacyVolume);
    WriteProfileBool(doc, "Advanced", "DisableBatchDelay", a.disableBatchDelay);

    const SoundTouchSection& t = st.soundTouch;
    const char* s = "SoundTouch";
    WriteProfileBool(doc, s, "AntiAliasFilter", t.antiAliasFilter);
    WriteProfileInt(doc, s, "AAFilterLength", t.aaFilterLength);
    WriteProfileBool(doc, s, "QuickAlgorithm", t.quickAlgorithm);
    WriteProfileInt(doc, s, "SequenceMs", t.sequenceMs);
    WriteProfileInt(doc, s, "SeekWindowMs", t.seekWindowMs);
    WriteProfileInt(doc, s, "OverlapMs", t.overlapMs);
    WriteProfileBool(doc, s, "PreventClick", t.preventClick);
    WriteProfileInt(doc, s, "Algorithm", t.algorithm);

    WriteProfileBool(doc, "Speedy", "NonlinearSpeedup", st.speedy.nonlinearSpeedup);
    WriteProfileInt(doc, "Signalsmith", "Preset", st.signalsmith.preset);
    WriteProfileInt(doc, "Signalsmith", "TonalityLimit", st.signalsmith.tonalityLimit);
    // Only the reverb algorithm of Effects is written here; the other Effects keys come in
    // WritePlaybackSecondGroup.
    WriteProfileInt(doc, "Effects", "ReverbAlgorithm", st.effects.reverbAlgorithm);

    WriteProfileString(doc, "MIDI", "SoundFont", st.midi.soundFont);
    WriteProfileInt(doc, "MIDI", "MaxVoices", st.midi.maxVoices);
    WriteProfileBool(doc, "MIDI", "SincInterp", st.midi.sincInterp);

    WriteProfileFloat(doc, "Advanced", "EQBassFreq", a.eqBassFreq, 1);
    WriteProfileFloat(doc, "Advanced", "EQMidFreq", a.eqMidFreq, 1);
    WriteProfileFloat(doc, "Advanced", "EQTrebleFreq", a.eqTrebleFreq, 1);
}

void WriteMediaAndSpeech(IniDocument& doc, const Settings& st) {
    // The API key is not written here: it belongs to the secret store.
    WriteProfileString(doc, "YouTube", "YtdlpPath", st.youTube.ytdlpPath);
    // Only YtdlpPath of YouTube is written here; its other keys are written at the end of
    // WriteSettings.
    WriteProfileString(doc, "Downloads", "Path", st.downloads.path);
    WriteProfileBool(doc, "Downloads", "OrganizeByFeed", st.downloads.organizeByFeed);
    WriteProfileString(doc, "Recording", "Path", st.recording.path);
    WriteProfileString(doc, "Recording", "Template", st.recording.filenameTemplate);
    WriteProfileInt(doc, "Recording", "Format", st.recording.format);
    WriteProfileInt(doc, "Recording", "Bitrate", st.recording.bitrate);

    WriteProfileBool(doc, "Speech", "TrackChange", st.speech.trackChange);
    WriteProfileBool(doc, "Speech", "Volume", st.speech.volume);
    WriteProfileBool(doc, "Speech", "Effect", st.speech.effect);
    WriteProfileBool(doc, "Speech", "YTHybrid", st.speech.ytHybrid);
    // The speech output choice is stored as text through SpeechOutputText, unlike the other choice
    // fields, which are written as integers.
    WriteProfileString(doc, "Speech", "Output", SpeechOutputText(st.speech.output));
}

// Writes the second stretch of Playback keys, then Movement and the Effects toggles.
void WritePlaybackSecondGroup(IniDocument& doc, const Settings& st) {
    const PlaybackSection& p = st.playback;
    WriteProfileBool(doc, "Playback", "Shuffle", p.shuffle);
    WriteProfileBool(doc, "Playback", "AutoAdvance", p.autoAdvance);
    WriteProfileInt(doc, "Playback", "RepeatMode", p.repeatMode);
    WriteProfileBool(doc, "Playback", "PlaylistFollow", p.playlistFollow);
    WriteProfileBool(doc, "Playback", "CheckForUpdates", p.checkForUpdates);
    WriteProfileBool(doc, "Playback", "AllowMultipleInstances", p.allowMultipleInstances);

    // The loop runs exactly kSeekUnitCount times, which keeps kSeekKeys[i] in range. seekUnits
    // must hold at least that many entries.
    for (int i = 0; i < kSeekUnitCount; ++i) {
        WriteProfileBool(doc, "Movement", kSeekKeys[i], st.movement.seekUnits[i]);
    }
    WriteProfileBool(doc, "Movement", "ChapterSeek", st.movement.chapterSeek);
    WriteProfileInt(doc, "Movement", "CurrentSeek", st.movement.currentSeek);

    const EffectsSection& e = st.effects;
    WriteProfileBool(doc, "Effects", "Volume", e.volume);
    WriteProfileBool(doc, "Effects", "Pitch", e.pitch);
    WriteProfileBool(doc, "Effects", "Tempo", e.tempo);
    WriteProfileBool(doc, "Effects", "Rate", e.rate);
    WriteProfileInt(doc, "Effects", "CurrentEffect", e.currentEffect);
    WriteProfileInt(doc, "Effects", "RateStepMode", e.rateStepMode);
}

}  // namespace

// The order of the calls and writes below is the order in which keys are written. Playback,
// Advanced, YouTube and Effects each appear in more than one stretch, so moving a write changes
// where its key is emitted relative to the others.
void WriteSettings(IniDocument& doc, const Settings& settings, const DspEffectSettings& effects,
                   const std::vector<std::string>& recentFiles) {
    WritePlaybackFirstGroup(doc, settings.playback);
    WriteAdvancedAndTempo(doc, settings);
    WriteMediaAndSpeech(doc, settings);
    WritePlaybackSecondGroup(doc, settings);
    // The DSP effect settings get the reverb algorithm from settings.effects as a separate
    // argument, next to the effects object itself.
    WriteDspEffectSettings(doc, effects, settings.effects.reverbAlgorithm);
    // The recent files list comes in as its own argument; WriteRecentFiles writes it.
    WriteRecentFiles(doc, recentFiles);

    WriteProfileBool(doc, "Video", "HardwareDecoding", settings.video.hardwareDecoding);
    WriteProfileString(doc, "Video", "VideoOutput", settings.video.videoOutput);
    WriteProfileBool(doc, "YouTube", "VideoMode", settings.youTube.videoMode);
    WriteProfileBool(doc, "YouTube", "ClearCacheOnExit", settings.youTube.clearCacheOnExit);
    WriteProfileBool(doc, "YouTube", "AutoUpdateYtdlp", settings.youTube.autoUpdateYtdlp);
    WriteProfileInt(doc, "YouTube", "CacheLimitMB", settings.youTube.cacheLimitMB);
    WriteProfileString(doc, "General", "Language", settings.general.language);

    // The network endpoints and the update repository and signing keys are all written verbatim as
    // strings.
    const NetworkSection& n = settings.network;
    WriteProfileString(doc, "Network", "RadioBrowserHost", n.radioBrowserHost);
    WriteProfileString(doc, "Network", "TuneInHost", n.tuneInHost);
    WriteProfileString(doc, "Network", "IHeartHost", n.iHeartHost);
    WriteProfileString(doc, "Network", "ITunesHost", n.iTunesHost);
    WriteProfileString(doc, "Network", "YouTubeApiBase", n.youTubeApiBase);
    WriteProfileString(doc, "Network", "YouTubeWebBase", n.youTubeWebBase);
    WriteProfileString(doc, "Network", "GitHubApiBase", n.gitHubApiBase);
    WriteProfileString(doc, "Network", "GitHubWebBase", n.gitHubWebBase);
    WriteProfileString(doc, "Network", "UpdateRepository", n.updateRepository);
    WriteProfileString(doc, "Network", "UpdateSigningKeys", n.updateSigningKeys);

    // Each announcement category is written as an integer level, and SleepExtendOnKey as a bool.
    const AnnouncementsSection& a = settings.announcements;
    WriteProfileInt(doc, "Announcements", "Transport", a.transport);
    WriteProfileInt(doc, "Announcements", "VolumeAndEffects", a.volumeAndEffects);
    WriteProfileInt(doc, "Announcements", "TrackChanges", a.trackChanges);
    WriteProfileInt(doc, "Announcements", "StreamTitles", a.streamTitles);
    WriteProfileInt(doc, "Announcements", "Downloads", a.downloads);
    WriteProfileInt(doc, "Announcements", "ToneLevel", a.toneLevel);
    WriteProfileBool(doc, "Announcements", "SleepExtendOnKey", a.sleepExtendOnKey);
}

}  // namespace corvellum
