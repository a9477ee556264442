/*
 * Runs the add/edit form of a scheduled event as a modal dialog. The constructor gets a
 * ScheduleForm from EditScheduleForm or NewScheduleForm, puts its values into a two-column grid of
 * labels and controls, and names the controls for screen readers. Choosing a source swaps the file
 * row for the station list. OK does not close the dialog by itself: submit reads the controls back
 * into a ScheduleForm and passes it, with the favorites loaded at construction, to
 * SubmitScheduleForm, which either accepts it or returns a message and a field to focus.
 */
#include "ui/schedule_form_dialog.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/valtext.h>

#include <ctime>

#include "i18n/translate.h"
#include "scheduler/schedule_form.h"
#include "storage/database_radio.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "ui/translate_ui.h"

namespace corvellum {

namespace {

// Items keep the order of texts, so a selection index is an index into texts. The action, source,
// repeat, stop and station integers of the form rely on that.
wxChoice* MakeChoice(wxWindow* parent, const std::vector<std::string>& texts) {
    wxArrayString items;
    for (const std::string& text : texts) items.Add(Wx(text));
    return new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
}

// Composite pickers (the generic date and time pickers on GTK) take keys in inner fields:
// they get the picker's name, and the first of them its label, so the access key and the
// screen reader reach one field rather than the panels around it.
void NameInnerControls(wxWindow* control, const wxString& name, wxWindow*& label) {
    // Depth-first walk. Every keyboard-focusable GTK entry at any depth gets the name. Only the
    // first one found also gets the label, because label is a reference that is cleared after use,
    // and the cleared value carries on to later siblings and descendants.
    for (wxWindow* child : control->GetChildren()) {
        GtkWidget* widget = child->GetHandle();
        if (widget && GTK_IS_ENTRY(widget) && child->AcceptsFocusFromKeyboard()) {
            SetAccessibleName(child, name, label);
            label = nullptr;
        }
        NameInnerControls(child, name, label);
    }
}

class ScheduleFormDialog : public wxDialog {
  public:
    // editId_ is 0 when no event is given. favorites_ is loaded once here: the form builders, the
    // station list and submit all read this same list, so a station index means the same entry
    // throughout.
    ScheduleFormDialog(wxWindow* parent, Database& db, UiPort& ui, const std::string& currentEntry,
                       const std::optional<ScheduledEvent>& event)
        : wxDialog(parent, wxID_ANY, Wx(ScheduleFormCaption(event.has_value())), wxDefaultPosition,
                   wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxString::FromUTF8("schedule_form")),
          db_(db),
          ui_(ui),
          favorites_(ListRadioFavorites(db)),
          editId_(event ? event->id : 0) {
        const ScheduleForm form =
            event ? EditScheduleForm(*event, favorites_)
                  : NewScheduleForm(std::time(nullptr), currentEntry, favorites_);
        // Two columns, with gaps of 5 vertically and 8 horizontally. Only column 1 grows, so
        // labels keep their width. Every row must add exactly two items, or later labels land in
        // the wrong column.
        grid_ = new wxFlexGridSizer(2, 5, 8);
        grid_->AddGrowableCol(1, 1);

        // Each label is made before its control: the accessible names follow that order.
        addLabel("&Name:");
        name_ = new wxTextCtrl(this, wxID_ANY, Wx(form.name));
        name_->SetMaxLength(255);
        grid_->Add(name_, 1, wxEXPAND);
        addLabel("&Action:");
        action_ = MakeChoice(this, ScheduleActionTexts());
        grid_->Add(action_, 1, wxEXPAND);
        addLabel("&Source:");
        source_ = MakeChoice(this, ScheduleSourceTexts());
        grid_->Add(source_, 1, wxEXPAND);

        fileLabel_ = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("&File:"));
        file_ =
            new wxTextCtrl(this, wxID_ANY, Wx(form.filePath), wxDefaultPosition, wxSize(280, -1));
        file_->SetMaxLength(259);
        browse_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("..."), wxDefaultPosition,
                               wxDefaultSize, wxBU_EXACTFIT);
        fileRow_ = new wxBoxSizer(wxHORIZONTAL);
        fileRow_->Add(file_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        fileRow_->Add(browse_, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(fileLabel_, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(fileRow_, 1, wxEXPAND);

        radioLabel_ = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("Rad&io:"));
        std::vector<std::string> stations;
        for (const RadioFavorite& favorite : favorites_) stations.push_back(favorite.name);
        radio_ = MakeChoice(this, stations);
        grid_->Add(radioLabel_, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(radio_, 1, wxEXPAND);

        // ScheduleForm months count from 1, and wxDateTime::Month counts from 0. For example,
        // form.month 3 becomes wxDateTime::Mar (value 2), and read() adds the 1 back. One value
        // feeds both pickers.
        wxDateTime when(form.day, static_cast<wxDateTime::Month>(form.month - 1), form.year,
                        form.hour, form.minute);
        auto* dateLabel = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("&Date:"));
        date_ = new wxDatePickerCtrl(this, wxID_ANY, when);
        grid_->Add(dateLabel, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(date_, 0);
        auto* timeLabel = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("&Time:"));
        time_ = new wxTimePickerCtrl(this, wxID_ANY, when);
        grid_->Add(timeLabel, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(time_, 0);

        addLabel("&Repeat:");
        repeat_ = MakeChoice(this, ScheduleRepeatTexts());
        grid_->Add(repeat_, 1, wxEXPAND);

        auto* durationLabel = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("D&uration:"));
        // The digits filter lets only digits be typed, but the field may still be left empty. The
        // text goes to SubmitScheduleForm unparsed.
        duration_ = new wxTextCtrl(this, wxID_ANY, Wx(form.durationText), wxDefaultPosition,
                                   wxSize(80, -1), 0, wxTextValidator(wxFILTER_DIGITS));
        auto* minutes =
            new wxStaticText(this, wxID_ANY, wxString::FromUTF8("minutes (0 = no limit)"));
        // Kept so that DescribeWith below can attach the "minutes" text to the duration field.
        minutes_ = minutes;
        auto* durationRow = new wxBoxSizer(wxHORIZONTAL);
        durationRow->Add(duration_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        durationRow->Add(minutes, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(durationLabel, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(durationRow, 0);

        addLabel("St&op:");
        stop_ = MakeChoice(this, ScheduleStopTexts());
        grid_->Add(stop_, 1, wxEXPAND);
        enabled_ = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8("&Enabled"));
        // Fills column 0 so the checkbox sits in the control column of its row.
        grid_->AddSpacer(0);
        grid_->Add(enabled_, 0);

        auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8("OK"));
        auto* cancel = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Cancel"));
        ok->SetDefault();
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(ok, 0, wxRIGHT, 8);
        buttons->Add(cancel, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(grid_, 1, wxEXPAND | wxALL, 10);
        column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        // Only set here, not fitted: fitting waits until showSourceFields has hidden one of the
        // two source rows.
        SetSizer(column);

        action_->SetSelection(form.action);
        source_->SetSelection(form.sourceType);
        // A negative stationIndex leaves the station list with no selection. read() then returns
        // wxNOT_FOUND (-1) for it.
        if (form.stationIndex >= 0) radio_->SetSelection(form.stationIndex);
        repeat_->SetSelection(form.repeatType);
        stop_->SetSelection(form.stopAction);
        enabled_->SetValue(form.enabled);

        TranslateDialog(this);
        NameControls(this);
        // Runs after TranslateDialog, so the inner fields get the translated label text. Each call
        // may clear its label pointer once it has named the first entry.
        wxWindow* firstDateField = dateLabel;
        NameInnerControls(date_, LabelWithoutMnemonic(dateLabel->GetLabel()), firstDateField);
        wxWindow* firstTimeField = timeLabel;
        NameInnerControls(time_, LabelWithoutMnemonic(timeLabel->GetLabel()), firstTimeField);
        // The button's visible text is only "...", so it gets a spoken name instead.
        SetAccessibleName(browse_, WxTr("Select file"));
        DescribeWith(duration_, minutes_);
        // With no favorites, the station list has no items for a selection, and read() returns -1
        // for the station.
        if (favorites_.empty()) {
            // An empty list takes no focus; shown disabled, with the reason, it is not a mystery.
            radio_->Enable(false);
            const wxString why = WxTr("No favorites yet: add a station in the Radio dialog first");
            radio_->SetToolTip(why);
            SetAccessibleDescription(radio_, why);
        }
        SetEscapeId(wxID_CANCEL);

        source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { showSourceFields(); });
        browse_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(); });
        // The handler does not call Skip, so the dialog's default OK handling is not reached. The
        // form closes with OK only through EndModal in submit.
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { submit(); });

        // Run before sizing, so the hidden source row takes no space in the size hints.
        showSourceFields();
        // Fit to the taller of the two source layouts would leave a gap: fit to the one shown.
        GetSizer()->SetSizeHints(this);
        name_->SetFocus();
    }

  private:
    void addLabel(const char* label) {
        grid_->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0,
                   wxALIGN_CENTER_VERTICAL);
    }

    // The file field and its button for a file source, the station list for a radio one.
    void showSourceFields() {
        // Any selection other than the radio source, including none, shows the file row.
        const bool file = source_->GetSelection() != kSourceRadio;
        fileLabel_->Show(file);
        file_->Show(file);
        browse_->Show(file);
        radioLabel_->Show(!file);
        radio_->Show(!file);
        // The sizer skips hidden items, so Layout closes the gap left by the row just hidden.
        Layout();
    }

    // Only the first chosen path is used. An empty result (a cancelled picker) leaves the field
    // unchanged. Focus returns to the file field either way.
    void browse() {
        FilePickRequest request;
        request.title = Translate("Select Audio File");
        request.filters = {
            {Translate("All Supported"),
             "*.mp3;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;"
             "*.mid;*.midi"},
            {Translate("All Files (*.*)"), "*"}};
        const std::vector<std::string> chosen = ui_.pickOpenFiles(request);
        // ChangeValue sets the text without sending a text-change event.
        if (!chosen.empty()) file_->ChangeValue(Wx(chosen.front()));
        file_->SetFocus();
    }

    ScheduleForm read() const {
        ScheduleForm form;
        form.name = Utf8(name_->GetValue());
        form.action = action_->GetSelection();
        // Normalises the source to exactly one of the two constants, even when the choice has no
        // selection.
        form.sourceType = source_->GetSelection() == kSourceRadio ? kSourceRadio : kSourceFile;
        form.filePath = Utf8(file_->GetValue());
        // Read even for a file source, so submit sees the list's current state. This is an index
        // into favorites_, or -1 when none is selected.
        form.stationIndex = radio_->GetSelection();
        // Only the date part of the date picker and the hour and minute of the time picker are
        // used. The pickers' other fields are ignored.
        const wxDateTime day = date_->GetValue();
        form.year = day.GetYear();
        form.month = static_cast<int>(day.GetMonth()) + 1;
        form.day = day.GetDay();
        const wxDateTime clock = time_->GetValue();
        form.hour = clock.GetHour();
        form.minute = clock.GetMinute();
        form.repeatType = repeat_->GetSelection();
        form.enabled = enabled_->GetValue();
        form.durationText = Utf8(duration_->GetValue());
        form.stopAction = stop_->GetSelection();
        return form;
    }

    // On rejection the dialog stays open. The message uses an error or a warning icon as the
    // outcome says, and focus moves to the field it names, if any.
    void submit() {
        const ScheduleFormOutcome outcome = SubmitScheduleForm(db_, read(), favorites_, editId_);
        if (outcome.accepted) {
            EndModal(wxID_OK);
            return;
        }
        ui_.showMessage(outcome.message, outcome.caption,
                        outcome.isError ? MessageIcon::kError : MessageIcon::kWarning);
        switch (outcome.focus) {
            case ScheduleFormFocus::kName:
                name_->SetFocus();
                break;
            case ScheduleFormFocus::kRadio:
                radio_->SetFocus();
                break;
            case ScheduleFormFocus::kFile:
                file_->SetFocus();
                break;
            case ScheduleFormFocus::kNone:
                break;
        }
    }

    Database& db_;
    UiPort& ui_;
    std::vector<RadioFavorite> favorites_;
    std::int32_t editId_;
    wxFlexGridSizer* grid_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxChoice* action_ = nullptr;
    wxChoice* source_ = nullptr;
    wxStaticText* fileLabel_ = nullptr;
    wxTextCtrl* file_ = nullptr;
    wxButton* browse_ = nullptr;
    wxBoxSizer* fileRow_ = nullptr;
    wxStaticText* radioLabel_ = nullptr;
    wxChoice* radio_ = nullptr;
    wxDatePickerCtrl* date_ = nullptr;
    wxTimePickerCtrl* time_ = nullptr;
    wxChoice* repeat_ = nullptr;
    wxTextCtrl* duration_ = nullptr;
    wxStaticText* minutes_ = nullptr;
    wxChoice* stop_ = nullptr;
    wxCheckBox* enabled_ = nullptr;
};

}  // namespace

// True only when submit ended the modal loop with OK. Cancel, Escape and closing the window give
// false.
bool ShowScheduleFormDialog(wxWindow* parent, Database& db, UiPort& ui,
                            const std::string& currentEntry,
                            const std::optional<ScheduledEvent>& event) {
    ScheduleFormDialog dialog(parent, db, ui, currentEntry, event);
    return dialog.ShowModal() == wxID_OK;
}

}  // namespace corvellum
