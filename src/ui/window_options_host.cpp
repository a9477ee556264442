/*
 * Carries out the Options dialog's requests on the running player by forwarding each one to the
 * parts in WindowOptionsParts. Changes of device, volume or language also refresh the window's
 * title, status bar or menu through the callbacks the window supplied, each of which may be empty
 * and is checked before it is called.
 */
#include "ui/window_options_host.h"

#include "common/log.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/audio_output.h"
#include "playback/player_volume.h"
#include "playlist/file_associations.h"
#include "settings/hotkey_store.h"
#include "settings/settings_file.h"
#include "storage/database_podcasts.h"
#include "storage/database_radio.h"
#include "ui/translate_ui.h"
#include "youtube/youtube_cache.h"

namespace corvellum {

int WindowOptionsHost::currentDevice() const {
    return p_.ctx.state.deviceIndex;
}

void WindowOptionsHost::switchOutput(int deviceIndex) {
    // The title and status bar are refreshed after the switch, so they show the newly chosen
    // device.
    PlayerSwitchDevice(p_.ctx, deviceIndex);
    if (p_.refreshTitle) p_.refreshTitle();
    if (p_.refreshStatusBar) p_.refreshStatusBar();
}

void WindowOptionsHost::refreshTitle() {
    if (p_.refreshTitle) p_.refreshTitle();
}

float WindowOptionsHost::volume() const {
    return p_.ctx.settings.playback.volume;
}

void WindowOptionsHost::setVolume(float volume) {
    PlayerSetVolume(p_.ctx, volume);
    if (p_.refreshStatusBar) p_.refreshStatusBar();
}

void WindowOptionsHost::registerFileTypes(bool on) {
    const bool done = on ? RegisterAllFileTypes() : UnregisterAllFileTypes();
    // Only a partial failure is logged; nothing is reported back to the dialog.
    if (!done) LogWriteF("OPTIONS", "file associations not fully %s", on ? "added" : "removed");
}

void WindowOptionsHost::setReverbAlgorithm(int algorithm) {
    SetReverbAlgorithm(p_.effects.params(), algorithm);
}

void WindowOptionsHost::setDspEffectEnabled(int index, bool on) {
    SetDspEffectEnabled(p_.effects.params(), index, on);
}

void WindowOptionsHost::applyBufferConfig(int bufferMs, int updatePeriodMs) {
    // Before the output runs there is nothing to change: it starts with the settings.
    if (engine::IsOutputStarted()) engine::SetOutputTiming(bufferMs, updatePeriodMs);
}

void WindowOptionsHost::legacyVolumeChanged(bool on) {
    // A playStream of 0 skips the effects update entirely.
    if (p_.ctx.state.playStream == 0) return;
    p_.effects.legacyVolumeChanged(on);
}

void WindowOptionsHost::applyLanguage(const std::string& code) {
    // Only the menu bar is retranslated; open dialogs keep the labels they were built with.
    SetLanguage(code.c_str());
    TranslateMenu(p_.menuBar);
}

void WindowOptionsHost::showInformation(const std::string& text, const std::string& caption) {
    // Without a UI port in the context the message is silently dropped.
    if (p_.ctx.ui)
        p_.ctx.ui->showMessage(text, caption, MessageIcon::kInformation, MessageButtons::kOk);
}

void WindowOptionsHost::saveSettings() {
    if (p_.saveSettings) p_.saveSettings();
}

bool WindowOptionsHost::dspEffectEnabled(int index) const {
    return IsDspEffectEnabled(p_.effects.params(), index);
}

std::string WindowOptionsHost::convolutionIR() const {
    return p_.effects.params().convolutionIR;
}

void WindowOptionsHost::useImpulseResponse(const std::string& path) {
    p_.effects.useImpulseResponse(path);
}

void WindowOptionsHost::saveHotkeys() {
    // The hotkeys are saved first, then every grab is released and taken again from the same
    // table, so the grabs match what was written.
    SaveHotkeys(SettingsPath(), ToStoredHotkeys(p_.hotkeys));
    // The grabs follow the list as saved, whatever the list operations left behind.
    p_.registrar.unregisterAll(p_.hotkeys);
    p_.registrar.registerAll(p_.hotkeys);
}

void WindowOptionsHost::resetSortOrders() {
    ResetRadioOrder(p_.database);
    ResetPodcastOrder(p_.database);
}

double WindowOptionsHost::youTubeCacheMegabytes() {
    // Bytes to megabytes by 1048576; a cache of 5242880 bytes reads 5.0.
    return static_cast<double>(GetCacheSize(YouTubeCacheFolder())) / 1048576.0;
}

int WindowOptionsHost::clearYouTubeCache() {
    return ClearCache(YouTubeCacheFolder());
}

void WindowOptionsHost::speak(const std::string& text) {
    if (p_.ctx.announcer) p_.ctx.announcer->announce(text, true);
}

}  // namespace corvellum
