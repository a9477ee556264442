// The thirteen pages of the Options dialog. Controls carry the dialog's historic ids (the layout
// audit reports them) and are created with the English texts, which the string table translates.
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "i18n/hint_texts.h"
#include "i18n/translate.h"
#include "options/options_choices.h"
#include "ui/control_names.h"
#include "ui/options_dialog_impl.h"

namespace corvellum {

namespace {

// Translate yields UTF-8 bytes, and FromUTF8 keeps the accented letters of a translation intact
// whatever the system locale.
wxString Tr(const char* key) {
    return wxString::FromUTF8(Translate(key));
}

// "%d kbps" and the like for every value of a list, in the current language.
wxArrayString NumberLines(const ChoiceList& list, const char* format) {
    wxArrayString lines;
    // The pattern is translated first, so the unit follows the language. For example, a value of
    // 128 with "%d kbps" gives "128 kbps".
    const std::string pattern = Translate(format);
    // Lines are added in list.values order, so selection index i of the resulting choice stands
    // for list.values[i].
    for (int value : list.values) {
        // snprintf cuts off a formatted line longer than 63 bytes instead of writing past the
        // buffer.
        char text[64];
        std::snprintf(text, sizeof text, pattern.c_str(), value);
        lines.Add(wxString::FromUTF8(text));
    }
    return lines;
}

// Each key is translated now, and its place in the braces becomes the item's index in the control,
// so any stored selection depends on that order.
wxArrayString Lines(std::initializer_list<const char*> keys) {
    wxArrayString lines;
    for (const char* key : keys) lines.Add(Tr(key));
    return lines;
}

// One page, top to bottom. A label comes right before the control it names, so the naming
// helper links the two.
class Page {
  public:
    // The page owns one vertical sizer, and every helper appends to it in call order, which fixes
    // the top-to-bottom order of the page.
    explicit Page(wxPanel* panel) : panel_(panel), column_(new wxBoxSizer(wxVERTICAL)) {
        panel_->SetSizer(column_);
    }

    // Returns the label so the caller can adjust it afterwards, as the hotkeys page does when it
    // wraps a long reason.
    wxStaticText* note(const wxString& text) {
        auto* label = new wxStaticText(panel_, wxID_ANY, text);
        column_->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 8);
        return label;
    }
    // Like note and button, it gets an 8-pixel margin left, right and top and keeps its natural
    // width rather than stretching across the page.
    wxCheckBox* check(int id, const char* text) {
        auto* box = new wxCheckBox(panel_, id, text);
        column_->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 8);
        return box;
    }
    // The choice takes proportion 1 in its row, so it fills the width left after the label. An
    // empty list leaves it with no items.
    wxChoice* choice(int id, const char* label, const wxArrayString& lines) {
        auto* row = startRow(label);
        auto* combo = new wxChoice(panel_, id, wxDefaultPosition, wxDefaultSize, lines);
        row->Add(combo, 1, wxALIGN_CENTER_VERTICAL);
        return combo;
    }
    // width is only the starting width: with proportion 1 in an expanded row, the field still
    // grows to fill what the label leaves.
    wxTextCtrl* edit(int id, const char* label, long style = 0, int width = 120) {
        auto* row = startRow(label);
        auto* field =
            new wxTextCtrl(panel_, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), style);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
        return field;
    }
    // A path edit with its browse button on the same row.
    wxTextCtrl* pathEdit(int id, const char* label, int buttonId, const char* buttonText,
                         long style = 0) {
        // The field starts 280 pixels wide and keeps a 6-pixel gap before the button. The button
        // keeps its natural size while the field takes the rest, and only the field is returned,
        // so callers reach the button by buttonId.
        auto* row = startRow(label);
        auto* field =
            new wxTextCtrl(panel_, id, wxEmptyString, wxDefaultPosition, wxSize(280, -1), style);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(new wxButton(panel_, buttonId, buttonText), 0, wxALIGN_CENTER_VERTICAL);
        return field;
    }
    // Each button stands on its own line of the column, not in a row.
    wxButton* button(int id, const char* text) {
        auto* b = new wxButton(panel_, id, text);
        column_->Add(b, 0, wxLEFT | wxRIGHT | wxTOP, 8);
        return b;
    }
    // Unlike the other helpers, the window stretches to the page width, and a proportion above 0
    // also lets it take the page's spare height.
    void add(wxWindow* window, int proportion = 0) {
        column_->Add(window, proportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    }

  private:
    // Returns a horizontal row that already holds the label and is already in the column. The
    // caller adds its control next, so label and control share a line and the label comes just
    // before the control among the panel's children.
    wxBoxSizer* startRow(const char* label) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(panel_, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
        column_->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        return row;
    }

    // Neither is owned here: the panel belongs to its parent window and the sizer to the panel
    // once SetSizer has run.
    wxPanel* panel_;
    wxBoxSizer* column_;
};

}  // namespace

void OptionsDialog::buildPages() {
    using Builder = void (OptionsDialog::*)(wxPanel*);
    // Each title is paired with the member function that fills its page, and the order of this
    // table is the order of the tabs.
    const std::pair<const char*, Builder> pages[] = {
        {"Playback", &OptionsDialog::buildPlayback},
        {"Recording", &OptionsDialog::buildRecording},
        {"Downloads", &OptionsDialog::buildDownloads},
        {"Speech", &OptionsDialog::buildSpeech},
        {"Movement", &OptionsDialog::buildMovement},
        {"Global Hotkeys", &OptionsDialog::buildHotkeys},
        {"Effects", &OptionsDialog::buildEffects},
        {"Advanced", &OptionsDialog::buildAdvanced},
        {"YouTube", &OptionsDialog::buildYouTube},
        {"SoundTouch", &OptionsDialog::buildSoundTouch},
        {"Speedy", &OptionsDialog::buildSpeedy},
        {"Signalsmith", &OptionsDialog::buildSignalsmith},
        {"MIDI", &OptionsDialog::buildMidi},
    };
    for (const auto& [title, build] : pages) {
        // Every page gets a fresh panel parented to the notebook and is filled by its builder
        // before AddPage, so it arrives complete. The title is translated only when the page is
        // added.
        auto* panel = new wxPanel(book_, wxID_ANY);
        (this->*build)(panel);
        book_->AddPage(panel, Tr(title));
    }
}

void OptionsDialog::buildPlayback(wxPanel* panel) {
    Page page(panel);
    // Starts with no items at all.
    device_ = page.choice(502, "&Output device:", {});
    amplify_ = page.check(503, "&Allow volume above 100%");
    rememberState_ = page.check(504, "&Remember playback state on exit");
    // Index 0 is Off, and indices 1 to 6 are the minute values in the order listed.
    rememberPos_ = page.choice(505, "Remember &position if longer than:",
                               Lines({"Off", "5 minutes", "10 minutes", "20 minutes", "30 minutes",
                                      "45 minutes", "60 minutes"}));
    bringToFront_ = page.check(531, "&Bring window to front when opening files");
    loadFolder_ = page.check(532, "&Load all files in folder when opening single file");
    minimizeToTray_ = page.check(539, "&Minimize to system tray");
    showTitle_ = page.check(507, "Show &track name in window title");
    autoAdvance_ = page.check(901, "Auto-ad&vance to next playlist item");
    playlistFollow_ = page.check(904, "&Follow playback in playlist dialog");
    checkUpdates_ = page.check(998, "Check for &updates on startup");
    multipleInstances_ = page.check(999, "Allow multiple &instances");
    fileTypes_ = page.check(548, "Register all supported file t&ypes");
    rewind_ = page.edit(902, "Re&wind on pause (ms):");
    // Index 0 is 1% and index 6 is 25%, following the list as written.
    volumeStep_ =
        page.choice(506, "Volume &step:", Lines({"1%", "2%", "5%", "10%", "15%", "20%", "25%"}));
    // Language names are written in their own language.
    language_ = page.choice(1310, "Lan&guage:", Lines({"English", "Fran\u00e7ais"}));
}

void OptionsDialog::buildRecording(wxPanel* panel) {
    Page page(panel);
    page.note("Record audio output to file. Press R to toggle recording.");
    recordingPath_ = page.pathEdit(830, "&Output folder:", 831, "&Browse...");
    template_ = page.edit(832, "Filename &template:", 0, 280);
    // Shown as plain text: note does no formatting, so the percent signs appear literally.
    page.note("(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)");
    format_ = page.choice(
        833, "&Format:", Lines({"WAV (lossless)", "MP3", "OGG Vorbis", "FLAC (lossless)"}));
    // One line per value of RecordingBitrates, in its order.
    bitrate_ = page.choice(834, "B&itrate:", NumberLines(RecordingBitrates(), "%d kbps"));
    page.note("(Bitrate only applies to MP3 and OGG formats)");
}

void OptionsDialog::buildDownloads(wxPanel* panel) {
    Page page(panel);
    page.note("Configure podcast episode download settings.");
    downloadsPath_ = page.pathEdit(980, "&Downloads folder:", 981, "&Browse...");
    organizeByFeed_ = page.check(982, "&Organize downloads into folders by feed title");
}

void OptionsDialog::buildSpeech(wxPanel* panel) {
    Page page(panel);
    page.note("Configure speech feedback for various events.");
    // speech_ receives the four boxes in the order written.
    speech_ = {page.check(840, "&Announce track changes"),
               page.check(841, "Speak &volume when adjusted"),
               page.check(842, "Speak &effect value when adjusted"),
               page.check(843, "Announce YouTube effects activation")};
    page.note("How each group of announcements is heard:");
    // One set of lines serves all five groups, so a given index means the same way of hearing in
    // each of them.
    const wxArrayString ways = Lines({"Spoken", "Short tone", "Nothing"});
    verbosity_ = {
        page.choice(844, "&Transport:", ways), page.choice(845, "Volume and effe&cts:", ways),
        page.choice(846, "Trac&k changes:", ways), page.choice(847, "Stream t&itles:", ways),
        page.choice(848, "&Downloads and progress:", ways)};
    // "%d%%" prints a single percent sign after the number, so a value of 50 would read "50%".
    toneLevel_ = page.choice(
        849, "Tone &level (relative to the music):", NumberLines(ToneLevelPercents(), "%d%%"));
    sleepExtend_ = page.check(850, "E&xtend the sleep timer by 15 minutes on a key press");
    speechOutput_ =
        page.choice(851, "Announcement &output:", Lines({"Speech", "Screen reader", "Both"}));
}

void OptionsDialog::buildMovement(wxPanel* panel) {
    Page page(panel);
    page.note("Seek amounts (use , and . to cycle):");
    // Each seek amount pairs its control id with its label. The ids are not in sequence, so the
    // table keeps each pair together.
    const std::pair<int, const char*> units[] = {
        {510, "&1 second"}, {511, "&5 seconds"}, {512, "1&0 seconds"}, {513, "&30 seconds"},
        {514, "1 &minute"}, {515, "5 m&inutes"}, {516, "10 min&utes"}, {545, "30 minut&es"},
        {546, "1 &hour"},   {517, "1 &track"},   {518, "5 t&racks"},   {519, "10 trac&ks"},
    };
    // seek_ is filled by position, with seek_[i] taking units[i], so the table order decides which
    // slot each amount lands in.
    for (std::size_t i = 0; i < seek_.size(); ++i)
        seek_[i] = page.check(units[i].first, units[i].second);
    // The chapter amount is kept apart from seek_.
    chapterSeek_ = page.check(900, "1 ch&apter (if available)");
}

void OptionsDialog::buildHotkeys(wxPanel* panel) {
    Page page(panel);
    // The box is made before the reason is read, so the reason can be attached to it as its
    // accessible description.
    hotkeysEnabled_ = page.check(544, "E&nable global hotkeys");
    // Where the desktop gives no way to have them, the page says why, and so does the box a
    // screen reader lands on.
    const std::string reason = services_.registrar.unavailableReason();
    // An empty reason means hotkeys can be registered, and then the page adds no note.
    if (!reason.empty()) {
        wxStaticText* note = page.note(wxString::FromUTF8(reason));
        // The wrap width is given in device-independent pixels, so the note keeps its proportions
        // on high-DPI screens.
        note->Wrap(FromDIP(360));
        SetAccessibleDescription(hotkeysEnabled_, wxString::FromUTF8(reason));
    }
    // Created directly rather than through Page, because it has no label row. The accessible name
    // that follows stands in for one.
    hotkeyList_ = new wxListBox(panel, 540, wxDefaultPosition, wxSize(360, 160));
    SetAccessibleName(hotkeyList_, Tr("Global Hotkeys"));
    // Proportion 1 lets the list take the page's spare height, with the three buttons below it.
    page.add(hotkeyList_, 1);
    page.button(541, "&Add...");
    page.button(542, "&Edit...");
    page.button(543, "&Remove");
}

void OptionsDialog::buildEffects(wxPanel* panel) {
    Page page(panel);
    page.note("Stream effects ([ ] to cycle, Up/Down to adjust):");
    // streamEffects_ takes the four boxes in the order listed.
    streamEffects_ = {
        page.check(550, "&Volume (0-400%)"), page.check(551, "&Pitch (-12 to +12 semitones)"),
        page.check(552, "&Tempo (-50% to +100%)"), page.check(553, "Playback &Rate (0.5x - 2x)")};
    rateStep_ = page.choice(554, "Step:", Lines({"0.01x", "Semitone"}));
    page.note("DSP effects (enable to add their parameters to cycle list):");
    reverb_ = page.choice(
        560,
        "Rever&b:", Lines({"Off", "Freeverb (Musical)", "DX8 (DirectX)", "I3DL2 (Environmental)"}));
    // The dsp_ slots do not follow screen order. Slot 0 is not set on this page, since reverb is
    // chosen from the list above. Convolution Reverb, shown after 3D Audio, fills slot 6, while 3D
    // Audio fills slot 7.
    dsp_[1] = page.check(561, "&Echo");
    dsp_[2] = page.check(562, "E&Q (Bass/Mid/Treble)");
    dsp_[3] = page.check(563, "&Compressor");
    dsp_[4] = page.check(564, "&Stereo Width (0-200%)");
    dsp_[5] = page.check(565, "Ce&nter Cancel (-100 to +100%)");
    dsp_[7] = page.check(566, "&3D Audio (HRTF/Binaural)");
    dsp_[6] = page.check(920, "Convo&lution Reverb");
    // Read-only, so the path changes only through the "..." button beside it.
    irFile_ = page.pathEdit(921, "IR File:", 922, "...", wxTE_READONLY);
    // "..." alone tells a screen-reader user nothing.
    SetAccessibleName(FindWindow(922), Tr("Select Impulse Response file"));
}

void OptionsDialog::buildAdvanced(wxPanel* panel) {
    Page page(panel);
    page.note("Audio buffer settings (changes apply on next file load):");
    // Item i of each choice is the i-th value of its list, shown in milliseconds.
    bufferSize_ = page.choice(570, "&Buffer size:", NumberLines(BufferSizesMs(), "%d ms"));
    updatePeriod_ = page.choice(571, "&Update period:", NumberLines(UpdatePeriodsMs(), "%d ms"));
    page.note("Lower values reduce latency but may cause audio glitches.");
    tempoAlgorithm_ = page.choice(572, "Tempo/pitch &algorithm (changes apply on next file load):",
                                  Lines({"SoundTouch (BASS_FX) - Fast, good for speech",
                                         "Speedy (Google) - Nonlinear speech speedup",
                                         "Signalsmith Stretch - High quality time/pitch"}));
    page.note("EQ frequencies (Hz) - changes apply on next EQ enable:");
    // These edits accept any text; the ranges in their labels are not enforced on this page.
    eqBass_ = page.edit(573, "Bass (20-500):");
    eqMid_ = page.edit(574, "Mid (200-5k):");
    eqTreble_ = page.edit(575, "Treble (2k-20k):");
    legacyVolume_ = page.check(576, "&Legacy volume (faster, but affects recordings)");
    batchDelay_ = page.check(577, "&Disable batch delay (only catches one file at a time)");
    page.button(578, "Reset station/podcast &order to alphabetical");
}

void OptionsDialog::buildYouTube(wxPanel* panel) {
    Page page(panel);
    apiKey_ =
        page.edit(762, "YouTube Data &API key (optional, enables search):", wxTE_PASSWORD, 280);
    // Caps what can be typed into the key field at 511 characters.
    apiKey_->SetMaxLength(511);
    // Holds 511 bytes plus the terminator; snprintf cuts off a longer formatted hint.
    char hint[512];
    // The translated hint serves as the format string and receives the console URL from services_
    // as its argument.
    std::snprintf(hint, sizeof hint, Translate(kApiKeyHint).c_str(),
                  services_.apiKeyConsoleUrl.c_str());
    page.note(wxString::FromUTF8(hint));
    page.note("Without API key, yt-dlp will be used for search (slower).");
    clearCacheOnExit_ = page.check(763, "Clear cache when Corvellum closes");
    page.button(764, "Clear cache now...");
    cacheLimit_ = page.edit(765, "Limit cache size (MB, 0 = unlimited):");
    autoUpdateYtdlp_ = page.check(766, "&Update yt-dlp automatically at start");
}

void OptionsDialog::buildSoundTouch(wxPanel* panel) {
    Page page(panel);
    page.note("SoundTouch settings (changes apply on next file load):");
    antiAlias_ = page.check(580, "&Anti-alias filter");
    // The lengths are ordinary keys, so index 0 is 8 and index 4 is 128.
    aaLength_ = page.choice(581, "AA filter &length:", Lines({"8", "16", "32", "64", "128"}));
    quick_ = page.check(582, "&Quick algorithm (lower quality, less CPU)");
    preventClick_ = page.check(586, "&Prevent click (reduces artifacts)");
    interpolation_ = page.choice(587, "&Interpolation:", Lines({"Linear", "Cubic", "Shannon"}));
    sequence_ = page.edit(583, "&Sequence (ms):");
    seekWindow_ = page.edit(584, "See&k window:");
    overlap_ = page.edit(585, "&Overlap:");
    page.note("(0 = automatic for Sequence/Seek window)");
}

void OptionsDialog::buildSpeedy(wxPanel* panel) {
    Page page(panel);
    page.note("Google Speedy algorithm settings:");
    nonlinear_ = page.check(610, "&Enable nonlinear speedup (recommended for speech)");
    page.note("Speedy uses nonlinear speedup optimized for speech.");
    page.note("It compresses vowels more than consonants for clarity.");
}

void OptionsDialog::buildSignalsmith(wxPanel* panel) {
    Page page(panel);
    page.note("Signalsmith Stretch settings (changes apply on next file load):");
    preset_ = page.choice(
        615, "&Quality preset:", Lines({"Default (higher quality)", "Cheaper (lower CPU)"}));
    // A plain text field; 0 is entered to ask for the automatic limit.
    tonality_ = page.edit(616, "&Tonality limit (Hz, 0 = auto):");
    page.note("Higher tonality limits preserve more harmonics during pitch shift.");
    page.note("Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music.");
}

void OptionsDialog::buildMidi(wxPanel* panel) {
    Page page(panel);
    page.note("MIDI playback settings (BASSMIDI):");
    soundFont_ = page.pathEdit(620, "&SoundFont (.sf2/.sf3):", 621, "&Browse...");
    // Caps the length of a typed SoundFont path at 259 characters.
    soundFont_->SetMaxLength(259);
    maxVoices_ = page.edit(622, "Ma&x voices (polyphony):");
    page.note("(1-1000, default 128)");
    sinc_ = page.check(623, "Use s&inc interpolation (higher quality, more CPU)");
}

}  // namespace corvellum
