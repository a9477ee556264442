/*
 * Runs the modeless download dialog for DownloadProgressView: open() builds and shows it with a
 * cancel callback, show() updates the gauge and status line, close() drops the callback and
 * destroys the dialog. Cancel, Escape and the close box only call the callback; the dialog goes
 * away when the caller calls close(). statusText_ holds the last status so P can speak it.
 */
#include "ui/update_progress_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/log.h"
#include "i18n/translate.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "ui/translate_ui.h"

namespace corvellum {

bool WxUpdateProgress::open(std::function<void()> cancel) {
    // Calling open() again first tears down any dialog that is still up and forgets its callback,
    // so at most one dialog is shown.
    close();
    cancel_ = std::move(cancel);
    // The stored text is the translated form of the label below, which TranslateDialog translates
    // from the same English key.
    statusText_ = Translate("Preparing download...");
    auto* dialog = new wxDialog(owner_, wxID_ANY, "Downloading Update", wxDefaultPosition,
                                wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "updateProgress");
    // The gauge's range is 100, so show() takes the percentage as it is.
    gauge_ = new wxGauge(dialog, wxID_ANY, 100, wxDefaultPosition, wxSize(360, -1));
    status_ = new wxStaticText(dialog, wxID_ANY, "Preparing download...");
    auto* cancelButton = new wxButton(dialog, wxID_CANCEL, "Cancel");

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(gauge_, 0, wxEXPAND | wxALL, 12);
    column->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    column->Add(cancelButton, 0, wxALIGN_CENTER | wxALL, 12);
    dialog->SetSizerAndFit(column);

    TranslateDialog(dialog);
    NameControls(dialog);
    // The gauge has no label of its own; the button tells how to hear the progress.
    SetAccessibleName(gauge_, WxTr("Download progress"));
    SetAccessibleDescription(cancelButton, WxTr("P speaks the progress."));

    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { requestCancel(); });
    dialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // The dialog goes when the download has stopped and its file is gone.
        if (event.CanVeto()) {
            // Vetoing keeps the dialog open while the download stops; when the close cannot be
            // vetoed, the default handling destroys the dialog and the weak reference clears
            // itself.
            event.Veto();
            requestCancel();
        } else {
            event.Skip();
        }
    });
    dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Only a bare P speaks; with any modifier the key goes on to normal handling.
        if ((key == 'P' || key == 'p') && !event.HasAnyModifiers()) {
            announcer_.announce(statusText_, true);
            return;
        }
        if (key == WXK_ESCAPE) {
            requestCancel();
            return;
        }
        event.Skip();
    });
    dialog_ = dialog;
    dialog->Show();
    cancelButton->SetFocus();
    LogWrite("UPDATE", "progress dialog open");
    return true;
}

void WxUpdateProgress::show(int percent, const std::string& status) {
    // The text is kept even when no dialog is open, so the next P or view sees the latest status.
    statusText_ = status;
    if (!dialog_) return;
    // Percent is passed to the gauge unchanged; for the gauge of range 100, 42 shows as 42 of 100.
    gauge_->SetValue(percent);
    status_->SetLabel(Wx(status));
}

void WxUpdateProgress::requestCancel() {
    if (cancel_) cancel_();
}

void WxUpdateProgress::close() {
    // The callback is cleared first, so nothing can start a cancel once closing has begun, even
    // when no dialog is open.
    cancel_ = nullptr;
    if (!dialog_) return;
    wxDialog* dialog = dialog_.get();
    // The members are cleared before Destroy, so a show() arriving afterwards returns early
    // instead of touching controls that are being deleted.
    dialog_ = nullptr;
    gauge_ = nullptr;
    status_ = nullptr;
    dialog->Destroy();
    LogWrite("UPDATE", "progress dialog closed");
}

}  // namespace corvellum
