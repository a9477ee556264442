// The Options dialog's window: its controls by page, filled from and read into an OptionsForm.
// Shared by the dialog, its page builder and the layout audit.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <array>
#include <vector>

#include "options/options_form.h"
#include "ui/options_dialog.h"

namespace corvellum {

// The control pointers are set by the build functions the constructor calls through buildPages.
// fill, read and the handlers use them without null checks, so each control must be built before
// any of these runs.
class OptionsDialog : public wxDialog {
  public:
    OptionsDialog(wxWindow* parent, OptionsServices& services);

    // Gives outside code, such as the layout audit, the notebook and through it every page.
    wxNotebook* book() const { return book_; }

  private:
    void buildPages();
    void buildPlayback(wxPanel* page);
    void buildRecording(wxPanel* page);
    void buildDownloads(wxPanel* page);
    void buildSpeech(wxPanel* page);
    void buildMovement(wxPanel* page);
    void buildHotkeys(wxPanel* page);
    void buildEffects(wxPanel* page);
    void buildAdvanced(wxPanel* page);
    void buildYouTube(wxPanel* page);
    void buildSoundTouch(wxPanel* page);
    void buildSpeedy(wxPanel* page);
    void buildSignalsmith(wxPanel* page);
    void buildMidi(wxPanel* page);

    void fill();
    OptionsForm read() const;
    void fillHotkeyList(int select);
    void bindActions();
    void onOk();

    // A reference: the services must outlive the dialog, which ShowOptionsDialog ensures by
    // keeping the dialog on its own stack during ShowModal.
    OptionsServices& services_;
    // The form at opening: the source of fill and the starting copy for read().
    OptionsForm opened_;
    wxNotebook* book_ = nullptr;

    // Playback
    wxChoice* device_ = nullptr;
    wxCheckBox *amplify_ = nullptr, *rememberState_ = nullptr, *bringToFront_ = nullptr,
               *loadFolder_ = nullptr, *minimizeToTray_ = nullptr, *showTitle_ = nullptr,
               *autoAdvance_ = nullptr, *playlistFollow_ = nullptr, *checkUpdates_ = nullptr,
               *multipleInstances_ = nullptr, *fileTypes_ = nullptr;
    wxChoice *rememberPos_ = nullptr, *volumeStep_ = nullptr, *language_ = nullptr;
    wxTextCtrl* rewind_ = nullptr;
    // Recording, Downloads
    wxTextCtrl *recordingPath_ = nullptr, *template_ = nullptr, *downloadsPath_ = nullptr;
    wxChoice *format_ = nullptr, *bitrate_ = nullptr;
    wxCheckBox* organizeByFeed_ = nullptr;
    // Speech, Movement
    std::array<wxCheckBox*, 4> speech_{};
    std::array<wxChoice*, 5> verbosity_{};
    wxChoice* toneLevel_ = nullptr;
    wxChoice* speechOutput_ = nullptr;
    wxCheckBox* sleepExtend_ = nullptr;
    // Indexed in step with the form's seekUnits, one check box per unit.
    std::array<wxCheckBox*, 12> seek_{};
    wxCheckBox* chapterSeek_ = nullptr;
    // Hotkeys
    wxCheckBox* hotkeysEnabled_ = nullptr;
    wxListBox* hotkeyList_ = nullptr;
    // Effects
    std::array<wxCheckBox*, 4> streamEffects_{};
    wxChoice *rateStep_ = nullptr, *reverb_ = nullptr;
    // Slot 0 stays null, and neither fill nor read touches it.
    std::array<wxCheckBox*, 8> dsp_{};  // 1..7
    // Shows only the impulse response's file name, and read() never takes it back.
    wxTextCtrl* irFile_ = nullptr;
    // Advanced
    wxChoice *bufferSize_ = nullptr, *updatePeriod_ = nullptr, *tempoAlgorithm_ = nullptr;
    wxTextCtrl *eqBass_ = nullptr, *eqMid_ = nullptr, *eqTreble_ = nullptr;
    wxCheckBox *legacyVolume_ = nullptr, *batchDelay_ = nullptr;
    // YouTube
    wxTextCtrl *apiKey_ = nullptr, *cacheLimit_ = nullptr;
    wxCheckBox* clearCacheOnExit_ = nullptr;
    wxCheckBox* autoUpdateYtdlp_ = nullptr;
    // SoundTouch, Speedy, Signalsmith, MIDI
    wxCheckBox *antiAlias_ = nullptr, *quick_ = nullptr, *preventClick_ = nullptr;
    wxChoice *aaLength_ = nullptr, *interpolation_ = nullptr, *preset_ = nullptr;
    wxTextCtrl *sequence_ = nullptr, *seekWindow_ = nullptr, *overlap_ = nullptr;
    wxCheckBox* nonlinear_ = nullptr;
    wxTextCtrl *tonality_ = nullptr, *soundFont_ = nullptr, *maxVoices_ = nullptr;
    wxCheckBox* sinc_ = nullptr;
};

}  // namespace corvellum
