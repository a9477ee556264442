#include "ui/scheduler_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "scheduler/schedule_list.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "ui/schedule_form_dialog.h"
#include "ui/translate_ui.h"

namespace corvellum {

namespace {

class SchedulerDialog : public wxDialog {
  public:
    SchedulerDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer,
                    const std::string& currentEntry)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Scheduler"), wxDefaultPosition,
                   wxSize(600, 440), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                   wxString::FromUTF8("scheduler")),
          db_(db),
          ui_(ui),
          announcer_(announcer),
          currentEntry_(currentEntry),
          model_(db) {
        auto* label = new wxStaticText(
            this, wxID_ANY,
            wxString::FromUTF8(
                "Scheduled events (Enter = toggle, Delete = remove, Escape = close):"));
        list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxLB_SINGLE | wxLB_NEEDED_SB);
        auto* add = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Add..."));
        auto* edit = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Edit..."));
        auto* close = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Close"));

        // Label on top, the list filling the middle, Add and Edit bottom left, Close bottom
        // right; 7-pixel margins.
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(add, 0, wxRIGHT, 7);
        buttons->Add(edit, 0);
        buttons->AddStretchSpacer();
        buttons->Add(close, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(list_, 1, wxEXPAND | wxALL, 7);
        column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
        SetSizer(column);
        SetMinSize(wxSize(300, 200));

        TranslateDialog(this);
        NameControls(this);
        SetEscapeId(wxID_CANCEL);

        add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addEvent(); });
        edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { editEvent(); });
        list_->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { model_.select(list_->GetSelection()); });
        list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { toggle(); });
        Bind(wxEVT_CHAR_HOOK, &SchedulerDialog::onKey, this);

        fill();
    }

  private:
    void fill() {
        SetListRows(list_, model_.lines());
        SelectListRow(list_, model_.selected());
        list_->SetFocus();
    }

    void say(const std::string& text) {
        if (!text.empty()) announcer_.announce(text, true);
    }

    void toggle() {
        model_.select(list_->GetSelection());
        const std::string said = model_.toggleSelected();
        if (said.empty()) return;
        fill();
        say(said);
    }

    void remove() {
        model_.select(list_->GetSelection());
        const std::string said = model_.deleteSelected();
        if (said.empty()) return;
        fill();
        say(said);
    }

    void addEvent() {
        if (!ShowScheduleFormDialog(this, db_, ui_, currentEntry_, std::nullopt)) return;
        const std::string said = model_.afterAdd();
        fill();
        say(said);
    }

    void editEvent() {
        model_.select(list_->GetSelection());
        const std::optional<ScheduledEvent> event = model_.eventToEdit();
        if (!event) {
            say(ScheduleListModel::noSelectionText());
            return;
        }
        if (!ShowScheduleFormDialog(this, db_, ui_, currentEntry_, event)) return;
        const std::string said = model_.afterEdit();
        fill();
        say(said);
    }

    void onKey(wxKeyEvent& event) {
        if (FindFocus() != list_ || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        switch (event.GetKeyCode()) {
            case WXK_RETURN:
            case WXK_NUMPAD_ENTER:
                toggle();
                return;
            case WXK_DELETE:
            case WXK_NUMPAD_DELETE:
                remove();
                return;
            case WXK_ESCAPE:
                EndModal(wxID_CANCEL);
                return;
            default:
                event.Skip();
        }
    }

    Database& db_;
    UiPort& ui_;
    Announcer& announcer_;
    std::string currentEntry_;
    ScheduleListModel model_;
    wxListBox* list_ = nullptr;
};

}  // namespace

void ShowSchedulerDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer,
                         const std::string& currentEntry) {
    SchedulerDialog dialog(parent, db, ui, announcer, currentEntry);
    dialog.ShowModal();
}

}  // namespace corvellum
