/*
 * Copies the OK'd Options form into Settings step by step and tells the host about each change the
 * running player must follow, ending with one save. Helpers take typed numbers only inside their
 * ranges and keep the current seek unit and stream effect on something still offered. Combo lines
 * go through ChoiceValue, so a line outside a list yields that list's fallback value. Order
 * matters where a step compares the old stored value before overwriting it, and saveSettings runs
 * last so it sees every step's result.
 */
#include "options/options_apply.h"

#include <algorithm>

#include "common/utf.h"
#include "i18n/translate.h"
#include "options/options_choices.h"

namespace corvellum {

namespace {

// Keeps a typed integer only inside [low, high].
void TakeInt(std::int32_t& target, const std::string& text, int low, int high) {
    // LeadingInt gives 0 for text with no digits. An empty edit therefore stores 0 where low is 0
    // (sequenceMs), but is ignored for maxVoices, whose low is 1.
    const int value = LeadingInt(text);
    if (value >= low && value <= high) target = value;
}

void TakeFloat(float& target, const std::string& text, double low, double high) {
    // A blank edit parses as 0, which is below every equalizer range, so the old frequency stays.
    // A NaN fails both comparisons and is ignored as well.
    const double value = LeadingDouble(text);
    if (value >= low && value <= high) target = static_cast<float>(value);
}

// Units 0 to kSeekUnitCount-1 are read from seekUnits, and unit kSeekUnitCount is the chapter
// unit. Any other number, negative included, counts as not offered.
bool SeekUnitOffered(const MovementSection& m, int unit) {
    if (unit >= 0 && unit < kSeekUnitCount) return m.seekUnits[static_cast<std::size_t>(unit)];
    return unit == kSeekUnitCount && m.chapterSeek;  // the chapter unit follows its own flag
}

void KeepOfferedSeekUnit(MovementSection& m) {
    if (SeekUnitOffered(m, m.currentSeek)) return;
    // The lowest offered unit becomes current. When none is offered, currentSeek keeps its old
    // value.
    for (int unit = 0; unit <= kSeekUnitCount; ++unit) {
        if (SeekUnitOffered(m, unit)) {
            m.currentSeek = unit;
            return;
        }
    }
}

void KeepEnabledStreamEffect(EffectsSection& e) {
    const bool flags[kStreamEffectCount] = {e.volume, e.pitch, e.tempo, e.rate};
    // An out-of-range currentEffect is left as it is. Otherwise a disabled current effect moves to
    // the first enabled one, or stays when all four are off.
    if (e.currentEffect < 0 || e.currentEffect >= kStreamEffectCount) return;
    if (flags[e.currentEffect]) return;
    for (int i = 0; i < kStreamEffectCount; ++i) {
        if (flags[i]) {
            e.currentEffect = i;
            return;
        }
    }
}

}  // namespace

void ApplyOptionsForm(const OptionsForm& form, Settings& settings, OptionsHost& host,
                      const std::string& currentLanguage) {
    PlaybackSection& p = settings.playback;

    // 1. The chosen device and the amplify box, used below.
    const OutputDeviceLine* device = nullptr;
    // With an empty device list deviceLine is -1, so device stays null and step 5 is skipped.
    if (form.deviceLine >= 0 && form.deviceLine < static_cast<int>(form.devices.size())) {
        device = &form.devices[static_cast<std::size_t>(form.deviceLine)];
    }
    const bool allowAmplify = form.allowAmplify;

    // 2. Playback check boxes.
    p.rememberState = form.rememberState;
    p.bringToFront = form.bringToFront;
    p.loadFolder = form.loadFolder;
    p.minimizeToTray = form.minimizeToTray;
    p.showTitleInWindow = form.showTitleInWindow;
    p.autoAdvance = form.autoAdvance;
    p.playlistFollow = form.playlistFollow;
    p.checkForUpdates = form.checkForUpdates;
    p.allowMultipleInstances = form.allowMultipleInstances;
    // Runs after showTitleInWindow is stored, so the title follows the new flag.
    host.refreshTitle();

    // 3. Rewind (any unsigned number), downloads.
    p.rewindOnPauseMs = std::max(0, LeadingInt(form.rewindOnPauseMs));
    settings.downloads.path = TruncateUtf16(form.downloadsPath, 259);
    settings.downloads.organizeByFeed = form.organizeByFeed;

    // 4.
    p.volumeStep =
        static_cast<float>(ChoiceValue(VolumeStepPercents(), form.volumeStepLine)) / 100.0f;
    p.rememberPosMinutes = ChoiceValue(RememberPosMinutes(), form.rememberPosLine);

    // 5. Only a line the user moved to counts: the line shown for the default device must not
    // pin the output to that device or restart it on every OK.
    if (device != nullptr && form.deviceLine != form.openedDeviceLine) {
        p.deviceName = device->name;
        // The output is restarted only when the chosen line's engine index differs from the device
        // in use.
        if (device->index != host.currentDevice()) host.switchOutput(device->index);
    }

    // 6.
    p.allowAmplify = allowAmplify;
    // Turning amplify off pulls a volume above 1.0 down to 1.0 through the host's volume
    // operation.
    if (!allowAmplify && host.volume() > 1.0f) host.setVolume(1.0f);

    // 7.
    settings.movement.seekUnits = form.seekUnits;
    settings.movement.chapterSeek = form.chapterSeek;
    // Must follow both assignments above, since offered units are judged from the new flags.
    KeepOfferedSeekUnit(settings.movement);

    // 8.
    if (form.registerFileTypes != p.registerFileTypes)
        host.registerFileTypes(form.registerFileTypes);
    // Stored after the comparison above, so the host is called only on an actual change.
    p.registerFileTypes = form.registerFileTypes;

    // 9.
    EffectsSection& e = settings.effects;
    e.volume = form.streamEffects[0];
    e.pitch = form.streamEffects[1];
    e.tempo = form.streamEffects[2];
    e.rate = form.streamEffects[3];
    e.rateStepMode = form.rateStepMode;
    // Runs after all four flags are stored, so the current effect is checked against the new set.
    KeepEnabledStreamEffect(e);

    // 10. Echo .. Center Cancel, then Convolution and 3D Audio.
    host.setReverbAlgorithm(form.reverbAlgorithm);
    // Index 0, the reverb, is not toggled here; it goes through setReverbAlgorithm above.
    for (int index : {1, 2, 3, 4, 5, 6, 7}) {
        host.setDspEffectEnabled(index, form.dspEffects[static_cast<std::size_t>(index)]);
    }

    // 11.
    AdvancedSection& a = settings.advanced;
    a.bufferSize = ChoiceValue(BufferSizesMs(), form.bufferSizeLine);
    a.updatePeriod = ChoiceValue(UpdatePeriodsMs(), form.updatePeriodLine);
    // Called once both values are stored, so the host receives the matching pair.
    host.applyBufferConfig(a.bufferSize, a.updatePeriod);
    a.tempoAlgorithm = form.tempoAlgorithm;

    // 12.
    TakeFloat(a.eqBassFreq, form.eqBass, 20, 500);
    TakeFloat(a.eqMidFreq, form.eqMid, 200, 5000);
    TakeFloat(a.eqTrebleFreq, form.eqTreble, 2000, 20000);

    // 13.
    const bool legacyChanged = a.legacyVolume != form.legacyVolume;
    a.legacyVolume = form.legacyVolume;
    a.disableBatchDelay = form.disableBatchDelay;
    if (legacyChanged) host.legacyVolumeChanged(a.legacyVolume);

    // 14.
    settings.youTube.apiKey = TruncateUtf16(form.apiKey, 511);
    settings.youTube.clearCacheOnExit = form.clearCacheOnExit;
    settings.youTube.autoUpdateYtdlp = form.autoUpdateYtdlp;
    // Only text WholeNumber accepts replaces the limit. "+5", "-5", "5 MB" and overflowing numbers
    // leave the old value.
    if (auto limit = WholeNumber(form.cacheLimitMB)) settings.youTube.cacheLimitMB = *limit;

    // 15.
    RecordingSection& r = settings.recording;
    r.path = TruncateUtf16(form.recordingPath, 511);
    r.filenameTemplate = TruncateUtf16(form.recordingTemplate, 511);
    r.format = form.recordingFormat;
    r.bitrate = ChoiceValue(RecordingBitrates(), form.bitrateLine);

    // 16.
    settings.speech.trackChange = form.speakTrackChange;
    settings.speech.volume = form.speakVolume;
    settings.speech.effect = form.speakEffect;
    settings.speech.ytHybrid = form.speakYouTubeEffects;
    AnnouncementsSection& heard = settings.announcements;
    const auto level = [](int line) {
        // Keeps each group's level inside kVerbositySpoken to kVerbositySilent, whatever line the
        // form holds.
        return std::clamp(line, kVerbositySpoken, kVerbositySilent);
    };
    heard.transport = level(form.verbosity[0]);
    heard.volumeAndEffects = level(form.verbosity[1]);
    heard.trackChanges = level(form.verbosity[2]);
    heard.streamTitles = level(form.verbosity[3]);
    heard.downloads = level(form.verbosity[4]);
    heard.toneLevel = ChoiceValue(ToneLevelPercents(), form.toneLevelLine);
    heard.sleepExtendOnKey = form.sleepExtendOnKey;
    settings.speech.output = static_cast<SpeechOutput>(
        std::clamp(form.speechOutputLine, static_cast<int>(SpeechOutput::kSpeech),
                   static_cast<int>(SpeechOutput::kBoth)));

    // 17.
    SoundTouchSection& st = settings.soundTouch;
    st.antiAliasFilter = form.antiAliasFilter;
    st.quickAlgorithm = form.quickAlgorithm;
    st.preventClick = form.preventClick;
    TakeInt(st.aaFilterLength,
            std::to_string(ChoiceValue(AAFilterLengths(), form.aaFilterLengthLine)), 8, 128);
    TakeInt(st.sequenceMs, form.sequenceMs, 0, 200);
    TakeInt(st.seekWindowMs, form.seekWindowMs, 0, 100);
    TakeInt(st.overlapMs, form.overlapMs, 0, 50);
    st.algorithm = form.interpolation;

    // 18.
    settings.speedy.nonlinearSpeedup = form.nonlinearSpeedup;
    settings.signalsmith.preset = form.signalsmithPreset;
    TakeInt(settings.signalsmith.tonalityLimit, form.tonalityLimit, 0, 20000);

    // 19.
    settings.midi.soundFont = TruncateUtf16(form.soundFont, 259);
    TakeInt(settings.midi.maxVoices, form.maxVoices, 1, 1000);
    settings.midi.sincInterp = form.sincInterp;

    // 20.
    const std::string language = form.languageLine == 1 ? "fr" : "en";
    // Language, menu translation and the restart notice happen only when the code actually
    // changes.
    if (language != currentLanguage) {
        settings.general.language = language;
        host.applyLanguage(language);
        host.showInformation(Translate("Language change will fully apply after restart."),
                             "Corvellum");
    }

    // Saves once, after every step, including the language stored just above.
    host.saveSettings();
}

}  // namespace corvellum
