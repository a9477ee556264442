// What the core asks of the screen: message boxes, file and folder pickers, and the clipboard.
// The window implements it; tests use a recording fake. Called on the UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvellum {

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

// One line of a picker's type list: the label shown and patterns joined by ";" ("*.mp3;*.wav").
struct FileFilter {
    std::string label;
    std::string patterns;
};

struct FilePickRequest {
    std::string title;
    std::vector<FileFilter> filters;  // the first one is preselected
    std::string folder;               // where the picker starts; empty = its own choice
    std::string fileName;             // proposed name (save pickers)
    bool multiple = false;            // open pickers: several files may be chosen
};

class UiPort {
  public:
    virtual ~UiPort() = default;

    // Modal box over the main window; texts are UTF-8 and already translated.
    virtual MessageAnswer showMessage(const std::string& text, const std::string& caption,
                                      MessageIcon icon,
                                      MessageButtons buttons = MessageButtons::kOk) = 0;

    // Existing files chosen by the user (full paths); empty when cancelled.
    virtual std::vector<std::string> pickOpenFiles(const FilePickRequest& request) = 0;
    // The path to write; nothing when cancelled.
    virtual std::optional<std::string> pickSaveFile(const FilePickRequest& request) = 0;
    // A folder; nothing when cancelled.
    virtual std::optional<std::string> pickFolder(const std::string& title,
                                                  const std::string& startFolder) = 0;

    // Replaces the clipboard with text; false when the clipboard cannot be taken.
    virtual bool setClipboardText(const std::string& text) = 0;
    // The clipboard's text; nothing when it holds none.
    virtual std::optional<std::string> clipboardText() = 0;
    // A popup menu of numbered entries ("1 label", "2 label", ...) at the pointer, over the window
    // that has the focus; the index chosen, nothing when dismissed. Where no menu can be shown
    // the first entry is taken.
    virtual std::optional<std::size_t> chooseFromMenu(const std::vector<std::string>& labels) {
        if (labels.empty()) return std::nullopt;
        return 0;
    }

    // Local paths of a "text/uri-list" clipboard (files copied in a file manager); empty when
    // the clipboard holds no file list.
    virtual std::vector<std::string> clipboardFiles() = 0;
};

}  // namespace corvellum
