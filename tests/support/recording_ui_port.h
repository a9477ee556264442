// A UiPort for tests: records every message box and answers pickers and clipboard requests
// from values the test sets beforehand.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/ui_port.h"

namespace corvellum::test {

// One showMessage call, with all four of its arguments.
struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::kNone;
    MessageButtons buttons = MessageButtons::kOk;
};

class RecordingUiPort : public UiPort {
  public:
    MessageAnswer showMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override {
        // Every call is recorded and answered with nextAnswer, so a test wanting different answers
        // changes it between calls.
        messages.push_back({text, caption, icon, buttons});
        return nextAnswer;
    }
    std::vector<std::string> pickOpenFiles(const FilePickRequest& request) override {
        // Open and save pickers share pickRequests, in call order.
        pickRequests.push_back(request);
        return openFiles;
    }
    std::optional<std::string> pickSaveFile(const FilePickRequest& request) override {
        pickRequests.push_back(request);
        return saveFile;
    }
    std::optional<std::string> pickFolder(const std::string& title,
                                          const std::string& /*startFolder*/) override {
        // Only the title is kept; the start folder is ignored.
        folderTitles.push_back(title);
        return folder;
    }
    bool setClipboardText(const std::string& text) override {
        // The text is stored even when clipboardWritable is false, so only the return value
        // reports a failed write.
        clipboard = text;
        return clipboardWritable;
    }
    // Returns what setClipboardText stored last, or what the test preset.
    std::optional<std::string> clipboardText() override { return clipboard; }
    std::vector<std::string> clipboardFiles() override { return clipboardFileList; }
    // The labels of each menu are kept; menuChoice is returned as set, even if it lies past the
    // last label.
    std::optional<std::size_t> chooseFromMenu(const std::vector<std::string>& labels) override {
        menus.push_back(labels);
        return menuChoice;
    }

    // What the test reads back.
    std::vector<ShownMessage> messages;
    std::vector<FilePickRequest> pickRequests;
    std::vector<std::string> folderTitles;
    std::vector<std::vector<std::string>> menus;

    // What the test sets up.
    MessageAnswer nextAnswer = MessageAnswer::kOk;
    std::vector<std::string> openFiles;
    std::optional<std::string> saveFile;
    std::optional<std::string> folder;
    std::optional<std::string> clipboard;
    std::vector<std::string> clipboardFileList;
    bool clipboardWritable = true;
    std::optional<std::size_t> menuChoice;  // nothing: the menu is dismissed
};

}  // namespace corvellum::test
