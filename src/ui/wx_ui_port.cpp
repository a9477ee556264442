/*
 * Implements the UI port with wx dialogs, pickers, the clipboard and a popup menu, all owned by
 * owner_; strings cross in both directions as UTF-8 through Wx and Utf8. showMessage tells gate_
 * when a message box opens and closes, and runs the work gate_ returns after the box closes later
 * on the event loop.
 */
#include "ui/wx_ui_port.h"

#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "i18n/translate.h"

namespace corvellum {

namespace {

wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// "Label|*.mp3;*.wav|Other|*.*", the wildcard form the wx pickers take.
wxString Wildcard(const std::vector<FileFilter>& filters) {
    wxString out;
    for (const FileFilter& filter : filters) {
        if (!out.empty()) out += "|";
        out += Wx(filter.label) + "|" + Wx(filter.patterns);
    }
    return out.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : out;
}

}  // namespace

MessageAnswer WxUiPort::showMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) {
    long style = 0;
    switch (buttons) {
        case MessageButtons::kOk:
            style |= wxOK;
            break;
        case MessageButtons::kOkCancel:
            style |= wxOK | wxCANCEL;
            break;
        case MessageButtons::kYesNo:
            style |= wxYES_NO;
            break;
        case MessageButtons::kYesNoCancel:
            style |= wxYES_NO | wxCANCEL;
            break;
    }
    switch (icon) {
        case MessageIcon::kNone:
            break;
        case MessageIcon::kInformation:
            style |= wxICON_INFORMATION;
            break;
        case MessageIcon::kWarning:
            style |= wxICON_WARNING;
            break;
        case MessageIcon::kError:
            style |= wxICON_ERROR;
            break;
        case MessageIcon::kQuestion:
            style |= wxICON_QUESTION;
            break;
    }
    wxMessageDialog box(owner_, Wx(text), Wx(caption), style);
    // Only the OK and Cancel labels are translated here; Yes and No keep the labels wx gives them.
    box.SetOKCancelLabels(Wx(Translate("OK")), Wx(Translate("Cancel")));
    if (gate_) gate_->enter();
    const int shown = box.ShowModal();
    if (gate_) {
        // After the code that showed the box has returned, not inside it.
        for (ModalGate::Work& work : gate_->leave()) owner_->CallAfter(std::move(work));
    }
    // Any result other than Yes, No or Cancel, wxID_OK included, is read as OK.
    switch (shown) {
        case wxID_YES:
            return MessageAnswer::kYes;
        case wxID_NO:
            return MessageAnswer::kNo;
        case wxID_CANCEL:
            return MessageAnswer::kCancel;
        default:
            return MessageAnswer::kOk;
    }
}

std::vector<std::string> WxUiPort::pickOpenFiles(const FilePickRequest& request) {
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    // GetPaths below returns one path without this flag and all chosen paths with it; a cancel
    // returns an empty list.
    if (request.multiple) style |= wxFD_MULTIPLE;
    wxFileDialog picker(owner_, Wx(request.title), Wx(request.folder), Wx(request.fileName),
                        Wildcard(request.filters), style);
    std::vector<std::string> chosen;
    if (picker.ShowModal() != wxID_OK) return chosen;
    wxArrayString paths;
    picker.GetPaths(paths);
    for (const wxString& path : paths) chosen.push_back(Utf8(path));
    return chosen;
}

std::optional<std::string> WxUiPort::pickSaveFile(const FilePickRequest& request) {
    wxFileDialog picker(owner_, Wx(request.title), Wx(request.folder), Wx(request.fileName),
                        Wildcard(request.filters), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (picker.ShowModal() != wxID_OK) return std::nullopt;
    return Utf8(picker.GetPath());
}

std::optional<std::string> WxUiPort::pickFolder(const std::string& title,
                                                const std::string& startFolder) {
    wxDirDialog picker(owner_, Wx(title), Wx(startFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (picker.ShowModal() != wxID_OK) return std::nullopt;
    return Utf8(picker.GetPath());
}

bool WxUiPort::setClipboardText(const std::string& text) {
    // The locker opens the clipboard and closes it when it leaves scope; if opening fails nothing
    // is written and false is returned.
    wxClipboardLocker lock;
    if (!lock) return false;
    // SetData takes ownership of the data object passed with new.
    return wxTheClipboard->SetData(new wxTextDataObject(Wx(text)));
}

std::optional<std::string> WxUiPort::clipboardText() {
    wxClipboardLocker lock;
    // Only Unicode text is offered; any other clipboard content gives nullopt.
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return std::nullopt;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return std::nullopt;
    return Utf8(data.GetText());
}

std::vector<std::string> WxUiPort::clipboardFiles() {
    std::vector<std::string> files;
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_FILENAME)) return files;
    wxFileDataObject data;
    if (!wxTheClipboard->GetData(data)) return files;
    for (const wxString& file : data.GetFilenames()) files.push_back(Utf8(file));
    return files;
}

std::optional<std::size_t> WxUiPort::chooseFromMenu(const std::vector<std::string>& labels) {
    if (labels.empty()) return std::nullopt;
    // Over the dialog that asks (a modal dialog leaves the main window without input).
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* host = focus ? focus : owner_;
    if (!host) return 0;
    wxMenu menu;
    constexpr int kFirstId = 1;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The number is a mnemonic too: pressing it picks the entry.
        const wxString number =
            i < 9 ? wxString::Format("&%zu ", i + 1) : wxString::Format("%zu ", i + 1);
        wxString label = wxString::FromUTF8(labels[i]);
        // Ampersands in a label are doubled so they show as written instead of becoming mnemonics.
        label.Replace("&", "&&");
        menu.Append(kFirstId + static_cast<int>(i), number + label);
    }
    const int chosen = host->GetPopupMenuSelectionFromUser(menu);
    // Ids start at 1, so wxID_NONE from a dismissed menu and any id below 1 mean nothing was
    // chosen.
    if (chosen == wxID_NONE || chosen < kFirstId) return std::nullopt;
    // Id minus 1 gives the index: choosing the entry shown as 3 returns index 2.
    const auto index = static_cast<std::size_t>(chosen - kFirstId);
    if (index >= labels.size()) return std::nullopt;
    return index;
}

}  // namespace corvellum
