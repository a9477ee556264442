// The core's screen port over wx: message boxes, pickers and the clipboard, over the main window.
#pragma once

#include <wx/window.h>

#include "common/ui_port.h"
#include "ui/logic/modal_gate.h"

namespace corvellum {

class WxUiPort final : public UiPort {
  public:
    explicit WxUiPort(wxWindow* owner, ModalGate* gate = nullptr) : owner_(owner), gate_(gate) {}

    MessageAnswer showMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    std::vector<std::string> pickOpenFiles(const FilePickRequest& request) override;
    std::optional<std::string> pickSaveFile(const FilePickRequest& request) override;
    std::optional<std::string> pickFolder(const std::string& title,
                                          const std::string& startFolder) override;
    bool setClipboardText(const std::string& text) override;
    std::optional<std::string> clipboardText() override;
    std::vector<std::string> clipboardFiles() override;
    std::optional<std::size_t> chooseFromMenu(const std::vector<std::string>& labels) override;

  private:
    wxWindow* owner_;
    ModalGate* gate_;
};

}  // namespace corvellum
