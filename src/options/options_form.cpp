/*
 * Builds the OptionsForm from Settings and the running player's state when the dialog opens.
 * Numbers become edit text, stored values become combo lines through ChoiceIndex, and the device
 * list keeps only enabled lines. The one write back into settings is the recording folder when it
 * is empty. ApplyOptionsForm later reads the same fields back and compares deviceLine with the
 * openedDeviceLine set here.
 */
#include "options/options_form.h"

#include <cmath>
#include <cstdio>

#include "options/options_choices.h"

namespace corvellum {

namespace {

std::string WholeText(float value) {
    char text[32];
    // "%.0f" rounds to a whole number: 440.6 shows "441", and OK stores 441 even if the edit is
    // untouched.
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
}

int DeviceLine(const std::vector<OutputDeviceLine>& lines, int currentDevice) {
    // -1 is the form's value for no selection.
    if (lines.empty()) return -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // While the default device is in use (-1), the line flagged isDefault is chosen; otherwise
        // the line with the same engine index. The first match wins.
        const bool match =
            currentDevice == -1 ? lines[i].isDefault : lines[i].index == currentDevice;
        if (match) return static_cast<int>(i);
    }
    // No match, e.g. the device in use is disabled and was filtered out, selects the first line.
    return 0;
}

}  // namespace

bool BitrateApplies(int recordingFormat) {
    // Any other format number leaves the bitrate combo disabled.
    return recordingFormat == 1 || recordingFormat == 2;
}

OptionsForm FillOptionsForm(Settings& settings, const OptionsFormSources& sources,
                            const std::string& musicFolder) {
    OptionsForm f;
    const PlaybackSection& p = settings.playback;

    for (const OutputDeviceLine& line : sources.devices) {
        // Because disabled devices are dropped, deviceLine indexes this filtered list, not engine
        // device numbers.
        if (line.enabled) f.devices.push_back(line);
    }
    // Both start on the same line; OK changes the device only after the user moves the selection.
    f.deviceLine = f.openedDeviceLine = DeviceLine(f.devices, sources.currentDevice);
    f.allowAmplify = p.allowAmplify;
    f.rememberState = p.rememberState;
    f.rememberPosLine = ChoiceIndex(RememberPosMinutes(), p.rememberPosMinutes);
    f.bringToFront = p.bringToFront;
    f.loadFolder = p.loadFolder;
    f.minimizeToTray = p.minimizeToTray;
    f.showTitleInWindow = p.showTitleInWindow;
    f.autoAdvance = p.autoAdvance;
    f.playlistFollow = p.playlistFollow;
    f.checkForUpdates = p.checkForUpdates;
    f.allowMultipleInstances = p.allowMultipleInstances;
    f.registerFileTypes = p.registerFileTypes;
    f.rewindOnPauseMs = std::to_string(p.rewindOnPauseMs);
    f.volumeStepLine =
        ChoiceIndex(VolumeStepPercents(), static_cast<int>(std::lround(p.volumeStep * 100.0f)));
    // Any stored language other than "fr" shows as English.
    f.languageLine = settings.general.language == "fr" ? 1 : 0;

    // Changes settings itself, not only the form.
    if (settings.recording.path.empty()) settings.recording.path = musicFolder;
    f.recordingPath = settings.recording.path;
    f.recordingTemplate = settings.recording.filenameTemplate;
    f.recordingFormat = settings.recording.format;
    f.bitrateLine = ChoiceIndex(RecordingBitrates(), settings.recording.bitrate);

    f.downloadsPath = settings.downloads.path;
    f.organizeByFeed = settings.downloads.organizeByFeed;

    f.speakTrackChange = settings.speech.trackChange;
    f.speakVolume = settings.speech.volume;
    f.speakEffect = settings.speech.effect;
    f.speakYouTubeEffects = settings.speech.ytHybrid;
    const AnnouncementsSection& heard = settings.announcements;
    f.verbosity = {heard.transport, heard.volumeAndEffects, heard.trackChanges, heard.streamTitles,
                   heard.downloads};
    f.toneLevelLine = ChoiceIndex(ToneLevelPercents(), heard.toneLevel);
    f.sleepExtendOnKey = heard.sleepExtendOnKey;
    // Copied without a range check; ApplyOptionsForm clamps the line when it is read back.
    f.speechOutputLine = static_cast<int>(settings.speech.output);

    f.seekUnits = settings.movement.seekUnits;
    f.chapterSeek = settings.movement.chapterSeek;

    const EffectsSection& e = settings.effects;
    f.streamEffects = {e.volume, e.pitch, e.tempo, e.rate};
    f.rateStepMode = e.rateStepMode;
    f.reverbAlgorithm = e.reverbAlgorithm;
    f.dspEffects = sources.dspEffects;
    // ApplyOptionsForm sets only indexes 1 to 7, so this slot is never written back.
    f.dspEffects[0] = false;  // the reverb follows its combo
    f.impulseResponseName = FileNamePart(sources.convolutionIR);

    const AdvancedSection& a = settings.advanced;
    f.bufferSizeLine = ChoiceIndex(BufferSizesMs(), a.bufferSize);
    f.updatePeriodLine = ChoiceIndex(UpdatePeriodsMs(), a.updatePeriod);
    f.tempoAlgorithm = a.tempoAlgorithm;
    f.eqBass = WholeText(a.eqBassFreq);
    f.eqMid = WholeText(a.eqMidFreq);
    f.eqTreble = WholeText(a.eqTrebleFreq);
    f.legacyVolume = a.legacyVolume;
    f.disableBatchDelay = a.disableBatchDelay;

    f.apiKey = settings.youTube.apiKey;
    f.clearCacheOnExit = settings.youTube.clearCacheOnExit;
    f.autoUpdateYtdlp = settings.youTube.autoUpdateYtdlp;
    // Shown as text; on OK only a value WholeNumber accepts is stored.
    f.cacheLimitMB = std::to_string(settings.youTube.cacheLimitMB);

    const SoundTouchSection& st = settings.soundTouch;
    f.antiAliasFilter = st.antiAliasFilter;
    f.quickAlgorithm = st.quickAlgorithm;
    f.preventClick = st.preventClick;
    f.aaFilterLengthLine = ChoiceIndex(AAFilterLengths(), st.aaFilterLength);
    f.interpolation = st.algorithm;
    f.sequenceMs = std::to_string(st.sequenceMs);
    f.seekWindowMs = std::to_string(st.seekWindowMs);
    f.overlapMs = std::to_string(st.overlapMs);

    f.nonlinearSpeedup = settings.speedy.nonlinearSpeedup;
    f.signalsmithPreset = settings.signalsmith.preset;
    f.tonalityLimit = std::to_string(settings.signalsmith.tonalityLimit);
    f.soundFont = settings.midi.soundFont;
    f.maxVoices = std::to_string(settings.midi.maxVoices);
    f.sincInterp = settings.midi.sincInterp;
    return f;
}

}  // namespace corvellum
