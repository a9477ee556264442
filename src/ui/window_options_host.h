// The running player as the Options dialog reaches it: the window hands over the parts it owns
// and the calls only it can make.
#pragma once

#include <wx/menu.h>

#include <functional>
#include <string>

#include "options/hotkey_table.h"
#include "options/options_host.h"
#include "playback/player_context.h"
#include "storage/database.h"
#include "ui/player_effects.h"

namespace corvellum {

// Everything the host reaches, held by reference or pointer, so each object must outlive the host;
// menuBar may be null, which TranslateMenu ignores, and each callback may be empty.
struct WindowOptionsParts {
    PlayerContext& ctx;
    PlayerEffects& effects;
    Database& database;
    wxMenuBar* menuBar;
    HotkeyTable& hotkeys;
    HotkeyRegistrar& registrar;
    std::function<void()> refreshTitle;
    std::function<void()> refreshStatusBar;
    std::function<void()> saveSettings;
};

// Implements OptionsHost by forwarding to the parts in p_; it holds no state of its own beyond
// them.
class WindowOptionsHost final : public OptionsHost {
  public:
    // Moving the parts only moves the callbacks; the references keep pointing at the window's
    // objects.
    explicit WindowOptionsHost(WindowOptionsParts parts) : p_(std::move(parts)) {}

    int currentDevice() const override;
    void switchOutput(int deviceIndex) override;
    void refreshTitle() override;
    float volume() const override;
    void setVolume(float volume) override;
    void registerFileTypes(bool on) override;
    void setReverbAlgorithm(int algorithm) override;
    void setDspEffectEnabled(int index, bool on) override;
    void applyBufferConfig(int bufferMs, int updatePeriodMs) override;
    void legacyVolumeChanged(bool on) override;
    void applyLanguage(const std::string& code) override;
    void showInformation(const std::string& text, const std::string& caption) override;
    void saveSettings() override;

    bool dspEffectEnabled(int index) const override;
    std::string convolutionIR() const override;
    void useImpulseResponse(const std::string& path) override;
    void saveHotkeys() override;
    void resetSortOrders() override;
    double youTubeCacheMegabytes() override;
    int clearYouTubeCache() override;
    void speak(const std::string& text) override;

  private:
    WindowOptionsParts p_;
};

}  // namespace corvellum
