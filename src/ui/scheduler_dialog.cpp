/*
 * Runs the Scheduler dialog: a list of scheduled events backed by ScheduleListModel, with Add,
 * Edit and Close buttons. Each action first copies the list box's selection into the model, asks
 * the model to act, redraws the list from the model's lines and selection, and announces the text
 * the model returns. Add and Edit open the schedule form dialog and refresh only when it reports
 * the event was stored.
 */
#include "ui/scheduler_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "scheduler/schedule_list.h"
#include "ui/dialog_helpers.h"
#include "ui/list_dialog.h"
#include "ui/schedule_form_dialog.h"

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
        list_ = NewSingleRowList(this);
        auto* add = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Add..."));
        auto* edit = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Edit..."));
        auto* close = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Close"));
        LayOutListDialog(this, label, list_, add, 7, edit, close);

        add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addEvent(); });
        edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { editEvent(); });
        // Keeps the model's selection in step with the list box, so the model's next action works
        // on the row the user sees.
        list_->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { model_.select(list_->GetSelection()); });
        list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { toggle(); });
        BindListKeys(this, list_, {[this] { toggle(); }, [this] { remove(); }});

        fill();
    }

  private:
    void fill() { ShowListRows(list_, model_.lines(), model_.selected()); }

    // An empty string means there is nothing to say, and no announcement is made.
    void say(const std::string& text) {
        if (!text.empty()) announcer_.announce(text, true);
    }

    // An empty result from the model means nothing changed, so the list is neither redrawn nor
    // announced.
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

    // A cancelled form leaves the list and the model untouched.
    void addEvent() {
        if (!ShowScheduleFormDialog(this, db_, ui_, currentEntry_, std::nullopt)) return;
        const std::string said = model_.afterAdd();
        fill();
        say(said);
    }

    // With no event selected, the dialog says so and does not open the form.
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

    Database& db_;
    UiPort& ui_;
    Announcer& announcer_;
    std::string currentEntry_;
    ScheduleListModel model_;
    wxListBox* list_ = nullptr;
};

}  // namespace

// The entry is fixed for the dialog's lifetime, so every Add during one session offers the same
// file.
void ShowSchedulerDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer,
                         const std::string& currentEntry) {
    SchedulerDialog dialog(parent, db, ui, announcer, currentEntry);
    dialog.ShowModal();
}

}  // namespace corvellum
