/*
 * Builds the modal Options dialog as a notebook of pages, fills its controls from an OptionsForm
 * and, on OK, reads them back into a form that ApplyOptionsForm applies to the settings and the
 * host. The form made at opening, opened_, is both the source of fill and the base of read, so
 * fields with no control keep their opening values. The hotkey buttons, the sort-order reset, the
 * cache clearing and the impulse response act at once from their handlers, and Cancel does not
 * undo them. The handlers are bound by fixed control ids, so the controls the page builders make
 * must carry the same ids.
 */
#include "ui/options_dialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>

#include "common/xdg.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "options/hotkey_actions.h"
#include "options/options_apply.h"
#include "options/options_choices.h"
#include "playback/audio_output.h"
#include "ui/control_names.h"
#include "ui/hotkey_dialog.h"
#include "ui/options_dialog_impl.h"
#include "ui/translate_ui.h"

namespace corvellum {

namespace {

// Looks the key up in the current translation and turns the UTF-8 result into a wxString.
wxString Tr(const char* key) {
    return wxString::FromUTF8(Translate(key));
}
wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text);
}
// Converts as UTF-8 in both directions, so paths and translated text keep their characters,
// whatever the locale's encoding.
std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Gathers what the form needs besides the settings: the output devices, the current device, the on
// and off state of DSP effects 1 to 7, and the convolution impulse response.
OptionsFormSources CollectSources(OptionsHost& host) {
    OptionsFormSources sources;
    // The list fetched on a worker at start, so that a stalled sound server cannot hold up the
    // dialog; only a program that never started its output asks the server here.
    const std::vector<engine::DeviceInfo>& known = KnownOutputDevices();
    for (const engine::DeviceInfo& d : known.empty() ? engine::ListDevices() : known) {
        sources.devices.push_back({d.index, d.name, d.isDefault, d.enabled});
    }
    sources.currentDevice = host.currentDevice();
    // Slot 0 is left as it is: the effects are numbered 1 to 7, as in dsp_, which has 8 slots.
    for (int i = 1; i < 8; ++i)
        sources.dspEffects[static_cast<std::size_t>(i)] = host.dspEffectEnabled(i);
    sources.convolutionIR = host.convolutionIR();
    return sources;
}

}  // namespace

// Order matters: the pages must exist before fill writes into their controls, and translation and
// NameControls run once every control exists. SetSizerAndFit comes after translation, so the
// window is sized to the translated texts.
OptionsDialog::OptionsDialog(wxWindow* parent, OptionsServices& services)
    : wxDialog(parent, 500, "Options", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      services_(services) {
    book_ = new wxNotebook(this, 501);
    buildPages();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(book_, 1, wxEXPAND | wxALL, 8);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    // Built once from the settings, the sources and the music folder; fill reads only this, and
    // read() starts from a copy of it.
    opened_ =
        FillOptionsForm(services_.settings, CollectSources(services_.host), MusicFolder().string());
    fill();

    TranslateDialog(this);
    for (std::size_t i = 0; i < book_->GetPageCount(); ++i) TranslateDialog(book_->GetPage(i));
    SetSizerAndFit(column);
    NameControls(this);
    // Escape ends the dialog as Cancel does, and onOk is not run.
    SetEscapeId(wxID_CANCEL);
    bindActions();
    book_->SetSelection(0);
    // Ctrl+Tab and Ctrl+Shift+Tab switch pages too, as on other desktops.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Alt is excluded, and Shift reverses the direction: AdvanceSelection(false) goes to the
        // previous page. The event is not skipped, so the Tab does not also move focus between
        // controls.
        if (event.GetKeyCode() == WXK_TAB && event.ControlDown() && !event.AltDown()) {
            book_->AdvanceSelection(!event.ShiftDown());
            book_->SetFocus();
            return;
        }
        event.Skip();
    });
}

void OptionsDialog::fill() {
    const OptionsForm& f = opened_;
    // Devices are appended in the form's order, so line n of the choice is devices[n], and
    // deviceLine indexes both.
    for (const OutputDeviceLine& line : f.devices) device_->Append(Wx(line.name));
    // A negative deviceLine leaves the choice with no selection.
    if (f.deviceLine >= 0) device_->SetSelection(f.deviceLine);
    amplify_->SetValue(f.allowAmplify);
    rememberState_->SetValue(f.rememberState);
    rememberPos_->SetSelection(f.rememberPosLine);
    bringToFront_->SetValue(f.bringToFront);
    loadFolder_->SetValue(f.loadFolder);
    minimizeToTray_->SetValue(f.minimizeToTray);
    showTitle_->SetValue(f.showTitleInWindow);
    autoAdvance_->SetValue(f.autoAdvance);
    playlistFollow_->SetValue(f.playlistFollow);
    checkUpdates_->SetValue(f.checkForUpdates);
    multipleInstances_->SetValue(f.allowMultipleInstances);
    fileTypes_->SetValue(f.registerFileTypes);
    rewind_->SetValue(Wx(f.rewindOnPauseMs));
    volumeStep_->SetSelection(f.volumeStepLine);
    language_->SetSelection(f.languageLine);

    recordingPath_->SetValue(Wx(f.recordingPath));
    template_->SetValue(Wx(f.recordingTemplate));
    format_->SetSelection(f.recordingFormat >= 0 && f.recordingFormat < 4 ? f.recordingFormat : 0);
    bitrate_->SetSelection(f.bitrateLine);
    // Bitrate is enabled only for the formats BitrateApplies accepts; the format handler reapplies
    // the same rule on each change.
    bitrate_->Enable(BitrateApplies(f.recordingFormat));
    downloadsPath_->SetValue(Wx(f.downloadsPath));
    organizeByFeed_->SetValue(f.organizeByFeed);

    // This order must match speech_ and read(): 0 track change, 1 volume, 2 effect, 3 YouTube
    // effects.
    const bool speech[] = {f.speakTrackChange, f.speakVolume, f.speakEffect, f.speakYouTubeEffects};
    for (std::size_t i = 0; i < speech_.size(); ++i) speech_[i]->SetValue(speech[i]);
    for (std::size_t i = 0; i < verbosity_.size(); ++i) {
        verbosity_[i]->SetSelection(std::clamp(f.verbosity[i], 0, 2));
    }
    toneLevel_->SetSelection(f.toneLevelLine);
    sleepExtend_->SetValue(f.sleepExtendOnKey);
    speechOutput_->SetSelection(std::clamp(f.speechOutputLine, 0, 2));
    // seekUnits must have at least as many entries as seek_, which has 12.
    for (std::size_t i = 0; i < seek_.size(); ++i) seek_[i]->SetValue(f.seekUnits[i]);
    chapterSeek_->SetValue(f.chapterSeek);

    // Hotkey state comes from the table, not from the form: hotkey edits are saved by their own
    // buttons, not by OK.
    hotkeysEnabled_->SetValue(services_.hotkeys.enabled);
    // -1 leaves no hotkey selected.
    fillHotkeyList(-1);

    for (std::size_t i = 0; i < streamEffects_.size(); ++i)
        streamEffects_[i]->SetValue(f.streamEffects[i]);
    rateStep_->SetSelection(f.rateStepMode == 1 ? 1 : 0);
    reverb_->SetSelection(f.reverbAlgorithm >= 0 && f.reverbAlgorithm < 4 ? f.reverbAlgorithm : 0);
    for (int i = 1; i < 8; ++i)
        dsp_[static_cast<std::size_t>(i)]->SetValue(f.dspEffects[static_cast<std::size_t>(i)]);
    // The field shows only the impulse response's file name, and read() does not take it back; the
    // path goes to the host by the picker's handler.
    irFile_->SetValue(Wx(f.impulseResponseName));

    bufferSize_->SetSelection(f.bufferSizeLine);
    updatePeriod_->SetSelection(f.updatePeriodLine);
    tempoAlgorithm_->SetSelection(f.tempoAlgorithm >= 0 && f.tempoAlgorithm < 3 ? f.tempoAlgorithm
                                                                                : 0);
    eqBass_->SetValue(Wx(f.eqBass));
    eqMid_->SetValue(Wx(f.eqMid));
    eqTreble_->SetValue(Wx(f.eqTreble));
    legacyVolume_->SetValue(f.legacyVolume);
    batchDelay_->SetValue(f.disableBatchDelay);

    apiKey_->SetValue(Wx(f.apiKey));
    clearCacheOnExit_->SetValue(f.clearCacheOnExit);
    autoUpdateYtdlp_->SetValue(f.autoUpdateYtdlp);
    cacheLimit_->SetValue(Wx(f.cacheLimitMB));

    antiAlias_->SetValue(f.antiAliasFilter);
    quick_->SetValue(f.quickAlgorithm);
    preventClick_->SetValue(f.preventClick);
    aaLength_->SetSelection(f.aaFilterLengthLine);
    interpolation_->SetSelection(f.interpolation >= 0 && f.interpolation < 3 ? f.interpolation : 0);
    sequence_->SetValue(Wx(f.sequenceMs));
    seekWindow_->SetValue(Wx(f.seekWindowMs));
    overlap_->SetValue(Wx(f.overlapMs));
    nonlinear_->SetValue(f.nonlinearSpeedup);
    preset_->SetSelection(f.signalsmithPreset == 1 ? 1 : 0);
    tonality_->SetValue(Wx(f.tonalityLimit));
    soundFont_->SetValue(Wx(f.soundFont));
    maxVoices_->SetValue(Wx(f.maxVoices));
    sinc_->SetValue(f.sincInterp);
}

// Starts from opened_ and overwrites each field that has a control, so the device list, the
// impulse response name and all fields without a control pass through unchanged. Unlike fill, read
// does no range checks: a choice with no selection puts -1 into the form as it is.
OptionsForm OptionsDialog::read() const {
    OptionsForm f = opened_;  // keeps the device list and the line shown at opening
    f.deviceLine = device_->GetSelection();
    f.allowAmplify = amplify_->GetValue();
    f.rememberState = rememberState_->GetValue();
    f.rememberPosLine = rememberPos_->GetSelection();
    f.bringToFront = bringToFront_->GetValue();
    f.loadFolder = loadFolder_->GetValue();
    f.minimizeToTray = minimizeToTray_->GetValue();
    f.showTitleInWindow = showTitle_->GetValue();
    f.autoAdvance = autoAdvance_->GetValue();
    f.playlistFollow = playlistFollow_->GetValue();
    f.checkForUpdates = checkUpdates_->GetValue();
    f.allowMultipleInstances = multipleInstances_->GetValue();
    f.registerFileTypes = fileTypes_->GetValue();
    // Text fields go into the form as typed, with no parsing or checking here.
    f.rewindOnPauseMs = Utf8(rewind_->GetValue());
    f.volumeStepLine = volumeStep_->GetSelection();
    f.languageLine = language_->GetSelection();

    f.recordingPath = Utf8(recordingPath_->GetValue());
    f.recordingTemplate = Utf8(template_->GetValue());
    // The raw line index; fill bounds it to 0..3 on the next opening.
    f.recordingFormat = format_->GetSelection();
    f.bitrateLine = bitrate_->GetSelection();
    f.downloadsPath = Utf8(downloadsPath_->GetValue());
    f.organizeByFeed = organizeByFeed_->GetValue();

    // Same order as the array in fill: track change, volume, effect, YouTube effects.
    f.speakTrackChange = speech_[0]->GetValue();
    f.speakVolume = speech_[1]->GetValue();
    f.speakEffect = speech_[2]->GetValue();
    f.speakYouTubeEffects = speech_[3]->GetValue();
    for (std::size_t i = 0; i < verbosity_.size(); ++i) {
        f.verbosity[i] = verbosity_[i]->GetSelection();
    }
    f.toneLevelLine = toneLevel_->GetSelection();
    f.sleepExtendOnKey = sleepExtend_->GetValue();
    f.speechOutputLine = speechOutput_->GetSelection();
    for (std::size_t i = 0; i < seek_.size(); ++i) f.seekUnits[i] = seek_[i]->GetValue();
    f.chapterSeek = chapterSeek_->GetValue();

    for (std::size_t i = 0; i < streamEffects_.size(); ++i)
        f.streamEffects[i] = streamEffects_[i]->GetValue();
    f.rateStepMode = rateStep_->GetSelection();
    f.reverbAlgorithm = reverb_->GetSelection();
    for (int i = 1; i < 8; ++i)
        f.dspEffects[static_cast<std::size_t>(i)] = dsp_[static_cast<std::size_t>(i)]->GetValue();

    f.bufferSizeLine = bufferSize_->GetSelection();
    f.updatePeriodLine = updatePeriod_->GetSelection();
    f.tempoAlgorithm = tempoAlgorithm_->GetSelection();
    f.eqBass = Utf8(eqBass_->GetValue());
    f.eqMid = Utf8(eqMid_->GetValue());
    f.eqTreble = Utf8(eqTreble_->GetValue());
    f.legacyVolume = legacyVolume_->GetValue();
    f.disableBatchDelay = batchDelay_->GetValue();

    f.apiKey = Utf8(apiKey_->GetValue());
    f.clearCacheOnExit = clearCacheOnExit_->GetValue();
    f.autoUpdateYtdlp = autoUpdateYtdlp_->GetValue();
    f.cacheLimitMB = Utf8(cacheLimit_->GetValue());

    f.antiAliasFilter = antiAlias_->GetValue();
    f.quickAlgorithm = quick_->GetValue();
    f.preventClick = preventClick_->GetValue();
    f.aaFilterLengthLine = aaLength_->GetSelection();
    f.interpolation = interpolation_->GetSelection();
    f.sequenceMs = Utf8(sequence_->GetValue());
    f.seekWindowMs = Utf8(seekWindow_->GetValue());
    f.overlapMs = Utf8(overlap_->GetValue());
    f.nonlinearSpeedup = nonlinear_->GetValue();
    f.signalsmithPreset = preset_->GetSelection();
    f.tonalityLimit = Utf8(tonality_->GetValue());
    f.soundFont = Utf8(soundFont_->GetValue());
    f.maxVoices = Utf8(maxVoices_->GetValue());
    f.sincInterp = sinc_->GetValue();
    return f;
}

// Rebuilds the list from the table's records, one line per record in table order, so a line index
// is also the record index the Edit and Remove handlers use. An index out of range, such as -1,
// leaves nothing selected.
void OptionsDialog::fillHotkeyList(int select) {
    hotkeyList_->Clear();
    for (const HotkeyRecord& r : services_.hotkeys.records) {
        hotkeyList_->Append(Wx(HotkeyLine(r.modifiers, r.key, r.action)));
    }
    if (select >= 0 && select < static_cast<int>(hotkeyList_->GetCount())) {
        hotkeyList_->SetSelection(select);
    }
}

// Binds on the dialog by id: 541 adds, 542 edits, 543 removes, 544 is the enable check box, 578
// resets the sort orders, 764 clears the cache, 831 and 981 pick folders, 621 picks a SoundFont
// and 922 picks an impulse response.
void OptionsDialog::bindActions() {
    HotkeyTable& table = services_.hotkeys;
    OptionsHost& host = services_.host;

    Bind(
        wxEVT_BUTTON,
        [this, &table, &host](wxCommandEvent&) {
            // Opens the assign dialog empty; a cancelled dialog returns nothing and changes
            // nothing.
            auto chosen = ShowAssignHotkeyDialog(this, {}, false);
            if (!chosen) return;
            AddHotkey(table, services_.registrar, chosen->modifiers, chosen->key, chosen->action);
            fillHotkeyList(static_cast<int>(table.records.size()) - 1);
            host.saveHotkeys();
        },
        541);
    Bind(
        wxEVT_BUTTON,
        [this, &table, &host](wxCommandEvent&) {
            const int line = hotkeyList_->GetSelection();
            // Guards against no selection (-1) and against a line beyond the table before the
            // record is read.
            if (line < 0 || line >= static_cast<int>(table.records.size())) return;
            const HotkeyRecord& r = table.records[static_cast<std::size_t>(line)];
            auto chosen = ShowAssignHotkeyDialog(this, {r.modifiers, r.key, r.action}, true);
            if (!chosen) return;
            EditHotkey(table, services_.registrar, line, chosen->modifiers, chosen->key,
                       chosen->action);
            fillHotkeyList(line);
            host.saveHotkeys();
        },
        542);
    Bind(
        wxEVT_BUTTON,
        [this, &table, &host](wxCommandEvent&) {
            const int line = hotkeyList_->GetSelection();
            // Only a negative line is rejected here; RemoveHotkey gets the line as it is, and its
            // result chooses the line to select.
            if (line < 0) return;
            fillHotkeyList(RemoveHotkey(table, services_.registrar, line));
            host.saveHotkeys();
        },
        543);
    Bind(
        wxEVT_CHECKBOX,
        [this, &table, &host](wxCommandEvent&) {
            // Saves only when SetHotkeysEnabled returns true.
            if (SetHotkeysEnabled(table, services_.registrar, hotkeysEnabled_->GetValue())) {
                host.saveHotkeys();
            }
        },
        544);

    Bind(
        wxEVT_BUTTON,
        [&host](wxCommandEvent&) {
            // Takes effect at once, with a spoken confirmation, and Cancel does not undo it.
            host.resetSortOrders();
            host.speak(Translate("Order reset to alphabetical"));
        },
        578);
    Bind(
        wxEVT_BUTTON,
        [this, &host](wxCommandEvent&) {
            const wxString caption = Tr("Clear YouTube cache");
            // The size is shown with one decimal, so 12.345 MB reads as 12.3 MB.
            const wxString question =
                wxString::Format("%s\n\n%.1f MB", Tr("Clear all cached YouTube audio?"),
                                 host.youTubeCacheMegabytes());
            // Any answer but Yes, closing the box included, leaves the cache as it is.
            if (wxMessageBox(question, caption, wxYES_NO | wxICON_QUESTION, this) != wxYES) return;
            const int removed = host.clearYouTubeCache();
            wxMessageBox(wxString::Format(Tr("Removed %d cached files."), removed), caption,
                         wxOK | wxICON_INFORMATION, this);
        },
        764);

    // Opens in the folder already typed, and writes back only on OK; wxDD_DIR_MUST_EXIST refuses a
    // folder that does not exist.
    auto pickFolder = [this](wxTextCtrl* field, const char* title) {
        wxDirDialog picker(this, Tr(title), field->GetValue(),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (picker.ShowModal() == wxID_OK) field->SetValue(picker.GetPath());
    };
    Bind(
        wxEVT_BUTTON,
        [=, this](wxCommandEvent&) {
            pickFolder(recordingPath_, "Select recording output folder");
        },
        831);
    Bind(
        wxEVT_BUTTON,
        [=, this](wxCommandEvent&) { pickFolder(downloadsPath_, "Select downloads folder"); }, 981);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Only the field changes here; the SoundFont path reaches the settings through read()
            // on OK.
            wxFileDialog picker(
                this, Tr("Select SoundFont file"), wxEmptyString, wxEmptyString,
                "SoundFont Files (*.sf2;*.sf3;*.sfz)|*.sf2;*.sf3;*.sfz|All Files (*.*)|*",
                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            if (picker.ShowModal() == wxID_OK) soundFont_->SetValue(picker.GetPath());
        },
        621);
    Bind(
        wxEVT_BUTTON,
        [this, &host](wxCommandEvent&) {
            wxFileDialog picker(
                this, Tr("Select Impulse Response file"), wxEmptyString, wxEmptyString,
                "IR Files (*.wav;*.flac;*.ogg;*.mp3)|*.wav;*.flac;*.ogg;*.mp3|"
                "WAV Files (*.wav)|*.wav|FLAC Files (*.flac)|*.flac|All Files (*.*)|*",
                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            // Cancelling the picker leaves both the host and the field as they were.
            if (picker.ShowModal() != wxID_OK) return;
            // Kept even when the dialog is cancelled afterwards.
            const std::string path = Utf8(picker.GetPath());
            host.useImpulseResponse(path);
            irFile_->SetValue(Wx(FileNamePart(path)));
        },
        922);
    // Reapplies fill's rule on each format change, so bitrate is enabled only where BitrateApplies
    // allows it.
    format_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        bitrate_->Enable(BitrateApplies(format_->GetSelection()));
    });
    // OK goes through onOk so the form is applied before the modal loop ends; this handler does
    // not Skip, so wxDialog's own OK handling does not run.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
}

void OptionsDialog::onOk() {
    // Applies before closing, so the settings and the host already hold the new values when
    // ShowModal returns.
    ApplyOptionsForm(read(), services_.settings, services_.host, std::string(CurrentLanguage()));
    EndModal(wxID_OK);
}

bool ShowOptionsDialog(wxWindow* parent, OptionsServices& services) {
    OptionsDialog dialog(parent, services);
    dialog.CentreOnParent();
    return dialog.ShowModal() == wxID_OK;
}

}  // namespace corvellum
