// Opens only the Options dialog (or runs its layout audit) over a stand-in player, so a UI
// scenario can reach every page without the whole program. Usage:
//   options_dialog_app [--lang fr] [--audit]
// Prints what the dialog asked of the player, then "closed ok" or "closed cancel".
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "i18n/translate.h"
#include "options/hotkey_table.h"
#include "options/options_host.h"
#include "settings/settings.h"
#include "ui/options_dialog.h"

namespace corvellum {
namespace {

// Flushes after each line so a scenario reading the pipe sees every request as it happens.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Answers with fixed values (no current device, volume 2.0, only DSP effect 2 enabled, a fixed
// impulse-response path). It prints each change the dialog requests.
class PrintingHost : public OptionsHost {
  public:
    int currentDevice() const override { return -1; }
    void switchOutput(int index) override { Say("switchOutput " + std::to_string(index)); }
    void refreshTitle() override { Say("refreshTitle"); }
    float volume() const override { return 2.0f; }
    void setVolume(float v) override { Say("setVolume " + std::to_string(v)); }
    void registerFileTypes(bool on) override { Say("registerFileTypes " + std::to_string(on)); }
    void setReverbAlgorithm(int a) override { Say("reverb " + std::to_string(a)); }
    // Buffer, per-effect and legacy-volume calls are accepted silently.
    void setDspEffectEnabled(int, bool) override {}
    void applyBufferConfig(int, int) override {}
    void legacyVolumeChanged(bool) override {}
    void applyLanguage(const std::string& code) override { Say("language " + code); }
    void showInformation(const std::string& text, const std::string&) override {
        Say("info " + text);
    }
    void saveSettings() override { Say("saveSettings"); }
    bool dspEffectEnabled(int index) const override { return index == 2; }
    std::string convolutionIR() const override { return "/irs/hall.wav"; }
    void useImpulseResponse(const std::string& path) override { Say("ir " + path); }
    void saveHotkeys() override { Say("saveHotkeys"); }
    void resetSortOrders() override { Say("resetSortOrders"); }
    double youTubeCacheMegabytes() override { return 0; }
    int clearYouTubeCache() override { return 0; }
    void speak(const std::string& text) override { Say("speak " + text); }
};

// Prints the record count or id of each registration call instead of registering keys.
class PrintingRegistrar : public HotkeyRegistrar {
  public:
    void registerAll(const HotkeyTable& t) override {
        Say("registerAll " + std::to_string(t.records.size()));
    }
    void unregisterAll(const HotkeyTable&) override { Say("unregisterAll"); }
    void registerOne(const HotkeyRecord& r) override { Say("registerOne " + std::to_string(r.id)); }
    void unregisterOne(int id) override { Say("unregisterOne " + std::to_string(id)); }
};

class OptionsApp : public wxApp {
  public:
    bool OnInit() override {
        BuildStringTable();
        bool audit = false;
        // Arguments are read in order; --lang takes the next argument, and a trailing --lang with
        // no value is ignored.
        for (int i = 1; i < argc; ++i) {
            const std::string arg(argv[i].utf8_str());
            if (arg == "--audit") audit = true;
            if (arg == "--lang" && i + 1 < argc)
                SetLanguage(std::string(argv[++i].utf8_str()).c_str());
        }
        SetAppName("corvellum");
        // Runs after any --lang, so the settings name the language actually in effect.
        settings_.general.language = std::string(CurrentLanguage());
        // One starting hotkey taking its id from nextId, which is then advanced; the modifiers 6
        // with key P and action 5 read as "Ctrl+Shift+P - Next Track" in the hotkey tests.
        hotkeys_.records.push_back({hotkeys_.nextId++, 6, 'P', 5});
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Corvellum options test");
        frame->Show();
        // Deferred until the event loop runs, so the dialog opens over a shown frame.
        CallAfter([this, frame, audit] {
            OptionsServices services{settings_, hotkeys_, registrar_, host_};
            if (audit) {
                AuditDialogLayout(frame, services);
                Say("audit done");
            } else {
                Say(ShowOptionsDialog(frame, services) ? "closed ok" : "closed cancel");
                // Printed after the dialog closes so a scenario can check which values were kept
                // on OK or dropped on Cancel.
                Say("overlap " + std::to_string(settings_.soundTouch.overlapMs));
                Say("hotkeys " + std::to_string(hotkeys_.records.size()));
            }
            // Destroying the only frame lets the program exit once the work is done.
            frame->Destroy();
        });
        return true;
    }

  private:
    Settings settings_;
    HotkeyTable hotkeys_;
    PrintingHost host_;
    PrintingRegistrar registrar_;
};

}  // namespace
}  // namespace corvellum

// NO_MAIN because main() below calls wxEntry itself.
wxIMPLEMENT_APP_NO_MAIN(corvellum::OptionsApp);

int main(int argc, char** argv) {
    return wxEntry(argc, argv);
}
