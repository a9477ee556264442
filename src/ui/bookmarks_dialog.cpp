/*
 * Shows the modal Bookmarks dialog over a BookmarksModel, which holds the filter, the rows and the
 * selection, while the list box only mirrors them. Each action first copies the list box selection
 * into the model, then lets the model act, then refills the list from it. A jump is handed to
 * services_.jump before the dialog closes. A removal announces the text the model returns.
 */
#include "ui/bookmarks_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "bookmarks/bookmarks_model.h"
#include "ui/dialog_helpers.h"
#include "ui/list_dialog.h"

namespace corvellum {

namespace {

class BookmarksDialog : public wxDialog {
  public:
    BookmarksDialog(wxWindow* parent, BookmarksServices services)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Bookmarks"), wxDefaultPosition,
                   wxSize(540, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                   wxString::FromUTF8("bookmarks")),
          services_(std::move(services)),
          model_(services_.db, services_.playlist.current()) {
        auto* showLabel = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("&Show:"));
        wxArrayString filters;
        for (const std::string& text : BookmarksModel::filterTexts()) filters.Add(Wx(text));
        filter_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, filters);
        auto* keys = new wxStaticText(
            this, wxID_ANY, wxString::FromUTF8("Enter = jump, Delete = remove, Escape = close"));
        list_ = NewSingleRowList(this);
        auto* close = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Close"));

        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(showLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        top->Add(filter_, 0, wxALIGN_CENTER_VERTICAL);
        top->Add(keys, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(list_, 1, wxEXPAND | wxALL, 7);
        column->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 7);
        FinishListDialog(this, column);

        // The choice's items come from filterTexts in order, so a selection index and a Filter
        // value are used interchangeably here and in the handler.
        filter_->SetSelection(model_.filter());
        filter_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            model_.setFilter(static_cast<BookmarksModel::Filter>(filter_->GetSelection()));
            fill();
        });
        list_->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { model_.select(list_->GetSelection()); });
        list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { jumpAndClose(); });
        // Enter and Delete reach the same actions as a double click and a removal, through
        // BindListKeys.
        BindListKeys(this, list_, {[this] { jumpAndClose(); }, [this] { remove(); }});

        // The first fill shows the model's rows with its current selection highlighted.
        fill();
    }

  private:
    void fill() { ShowListRows(list_, model_.lines(), model_.selected()); }

    void jumpAndClose() {
        // The list box selection is copied first, since the model acts only on its own selection.
        model_.select(list_->GetSelection());
        const std::optional<BookmarkJump> jump = model_.jumpToSelected(services_.playlist);
        // When the model gives no jump, nothing is called and the dialog stays open.
        if (!jump) return;
        if (services_.jump) services_.jump(*jump);
        EndModal(wxID_OK);
    }

    void remove() {
        model_.select(list_->GetSelection());
        const std::string said = model_.deleteSelected();
        // An empty text means nothing was deleted, so the list is not refilled and nothing is
        // announced.
        if (said.empty()) return;
        fill();
        services_.announcer.announce(said, true);
    }

    // Declared before model_, so it is constructed first and model_'s constructor reads the
    // moved-in db and playlist.
    BookmarksServices services_;
    BookmarksModel model_;
    wxChoice* filter_ = nullptr;
    wxListBox* list_ = nullptr;
};

}  // namespace

void ShowBookmarksDialog(wxWindow* parent, BookmarksServices services) {
    BookmarksDialog dialog(parent, std::move(services));
    dialog.ShowModal();
}

}  // namespace corvellum
