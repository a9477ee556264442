// The main window's ties to the desktop: the tray icon, the global hotkeys (X11 grabs, or the
// shortcuts portal on Wayland), the MPRIS2 service that media keys and desktop players reach,
// and the sleep inhibitor.
#include <glib-unix.h>
#include <wx/filesys.h>

#include <cmath>
#include <cstdlib>

#include "common/log.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "options/hotkey_actions.h"
#include "platform/tray_host.h"
#include "platform/virtual_keys.h"
#include "playback/player_position.h"
#include "playback/player_volume.h"
#include "playback/tag_channel.h"
#include "playback/tags_lookup.h"
#include "shell/command_ids.h"
#include "ui/main_window.h"

namespace corvellum {

namespace {

// RegisterHotKey ids of the media keys; user hotkeys count from 1.
struct MediaKey {
    int id;
    unsigned virtualKey;
    int command;
};
constexpr MediaKey kMediaKeys[] = {
    {0x7F00, kVkMediaPlayPause, cmd::kPlayPause},
    {0x7F01, kVkMediaStop, cmd::kStop},
    {0x7F02, kVkMediaPrevTrack, cmd::kPrevious},
    {0x7F03, kVkMediaNextTrack, cmd::kNext},
};

constexpr double kMicroseconds = 1e6;

std::int64_t ToMicroseconds(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * kMicroseconds) : 0;
}

bool IsSeekCommand(int id) {
    return id == cmd::kSeekBackward || id == cmd::kSeekForward || id == cmd::kBeginning ||
           id == cmd::kJumpToTime;
}

}  // namespace

void MainWindow::startDesktopServices() {
    tray_ = std::make_unique<TrayIcon>([this](int id) { postCommand(id); });

    // D-Bus calls arrive inside GLib's dispatch; every action runs later, as a posted command
    // would, so a Quit cannot destroy the service under its own call.
    MprisCallbacks cb;
    cb.raise = [this] { postCommand(cmd::kRestoreFromTray); };
    cb.quit = [this] { postCommand(cmd::kExit); };
    cb.playPause = [this] { postCommand(cmd::kPlayPause); };
    cb.play = [this] { postCommand(cmd::kPlay); };
    cb.pause = [this] { postCommand(cmd::kPause); };
    cb.stop = [this] { postCommand(cmd::kStop); };
    cb.next = [this] { postCommand(cmd::kNext); };
    cb.previous = [this] { postCommand(cmd::kPrevious); };
    cb.seek = [this](std::int64_t offsetUs) {
        CallAfter([this, offsetUs] {
            if (closed_) return;
            PlayerSeekRelative(ctx_, static_cast<double>(offsetUs) / kMicroseconds);
            notifySeeked();
        });
    };
    cb.setPosition = [this](std::int64_t positionUs) {
        CallAfter([this, positionUs] {
            if (closed_) return;
            PlayerSeekAbsolute(ctx_, static_cast<double>(positionUs) / kMicroseconds);
            notifySeeked();
        });
    };
    cb.open = [this](const std::string& pathOrUrl) {
        CallAfter([this, pathOrUrl] {
            if (!closed_) replaceAndPlay({pathOrUrl}, 0);
        });
    };
    cb.setVolume = [this](double volume) {
        CallAfter([this, volume] {
            if (!closed_) PlayerSetVolume(ctx_, static_cast<float>(volume));
        });
    };
    cb.snapshot = [this] { return mprisSnapshot(); };
    cb.positionUs = [this] { return ToMicroseconds(PlayerCurrentPosition(ctx_)); };
    mpris_ = std::make_unique<MprisService>(std::move(cb));
    if (!mpris_->start()) LogWrite("MPRIS", "media keys through D-Bus unavailable");

    // A Wayland desktop gives global hotkeys through its shortcuts portal; X11 key grabs
    // (through XWayland there) would only catch keys while an X11 window has the focus.
    if (std::getenv("WAYLAND_DISPLAY")) {
        portalHotkeys_ = std::make_unique<PortalHotkeys>([this](int id) {
            const auto it = hotkeyCommands_.find(id);
            if (it != hotkeyCommands_.end()) postCommand(it->second);
        });
        const bool asked = portalHotkeys_->start([this](bool available) {
            portalProbed_ = true;
            if (closed_) return;
            if (available) {
                registerHotkeys();
            } else {
                startX11Hotkeys();
            }
        });
        if (asked) return;
        portalProbed_ = true;
    }
    startX11Hotkeys();
}

void MainWindow::startX11Hotkeys() {
    hotkeys_ = std::make_unique<X11Hotkeys>();
    if (!hotkeys_->available()) return;
    hotkeyWatch_ = g_unix_fd_add(
        hotkeys_->fileDescriptor(), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<MainWindow*>(self)->onHotkeysReadable();
            return G_SOURCE_CONTINUE;
        },
        this);
    registerHotkeys();
    // Events Xlib read while it waited for the grabs sit in its queue, not on the socket.
    onHotkeysReadable();
}

bool MainWindow::usingPortalHotkeys() const {
    return portalHotkeys_ && portalHotkeys_->available();
}

std::string MainWindow::hotkeysUnavailableReason() const {
    if (usingPortalHotkeys() || (hotkeys_ && hotkeys_->available())) return {};
    if (portalHotkeys_ && !portalProbed_) return {};
    return Translate(
        "Global hotkeys are unavailable: this desktop offers neither the global shortcuts "
        "portal nor X11 key grabs. The media keys still work through the desktop's media "
        "controls.");
}

void MainWindow::queuePortalBind() {
    if (portalBindQueued_) return;
    portalBindQueued_ = true;
    CallAfter([this] {
        portalBindQueued_ = false;
        if (!closed_ && usingPortalHotkeys()) bindPortalHotkeys();
    });
}

void MainWindow::bindPortalHotkeys() {
    // The media keys reach the player through MPRIS on such desktops; only the user's list
    // goes to the portal.
    hotkeyCommands_.clear();
    std::vector<PortalShortcut> shortcuts;
    if (hotkeyTable_.enabled) {
        for (const HotkeyRecord& record : hotkeyTable_.records) {
            if (record.action < 0 || record.action >= HotkeyActionCount()) continue;
            const std::string trigger = PortalTrigger(record.modifiers, record.key);
            if (trigger.empty()) continue;
            const HotkeyAction& action = HotkeyActions()[record.action];
            // Named by what it does and its keys, so the desktop finds it again next run.
            shortcuts.push_back({record.id,
                                 "action" + std::to_string(record.action) + "-" + trigger,
                                 action.name, trigger});
            hotkeyCommands_[record.id] = action.command;
        }
    }
    portalHotkeys_->bind(std::move(shortcuts));
}

void MainWindow::stopDesktopServices() {
    if (tray_) {
        tray_->remove();
        tray_.reset();
    }
    unregisterHotkeys();
    if (hotkeyWatch_) g_source_remove(hotkeyWatch_);
    hotkeyWatch_ = 0;
    hotkeys_.reset();
    portalHotkeys_.reset();
    mpris_.reset();
    sleepInhibitor_.setPlaying(false);
}

void MainWindow::registerHotkeys() {
    hotkeyCommands_.clear();
    if (usingPortalHotkeys()) {
        queuePortalBind();
        return;
    }
    if (!hotkeys_ || !hotkeys_->available()) return;
    // A media key another program holds stays with it; the MPRIS service still gets it then.
    for (const MediaKey& key : kMediaKeys) {
        if (hotkeys_->grab(key.id, 0, key.virtualKey)) hotkeyCommands_[key.id] = key.command;
    }
    if (!hotkeyTable_.enabled) return;
    for (const HotkeyRecord& record : hotkeyTable_.records) registerHotkey(record);
}

void MainWindow::unregisterHotkeys() {
    if (hotkeys_) hotkeys_->ungrabAll();
    hotkeyCommands_.clear();
    if (usingPortalHotkeys()) queuePortalBind();
}

void MainWindow::registerHotkey(const HotkeyRecord& record) {
    if (usingPortalHotkeys()) {
        queuePortalBind();
        return;
    }
    if (!hotkeys_ || !hotkeys_->available()) return;
    if (record.action < 0 || record.action >= HotkeyActionCount()) return;
    if (hotkeys_->grab(record.id, record.modifiers, record.key)) {
        hotkeyCommands_[record.id] = HotkeyActions()[record.action].command;
    }
}

void MainWindow::unregisterHotkey(int id) {
    if (hotkeys_) hotkeys_->ungrab(id);
    hotkeyCommands_.erase(id);
    if (usingPortalHotkeys()) queuePortalBind();
}

void MainWindow::onHotkeysReadable() {
    if (!hotkeys_) return;
    for (int id : hotkeys_->takePressed()) {
        const auto it = hotkeyCommands_.find(id);
        if (it != hotkeyCommands_.end()) postCommand(it->second);
    }
}

MprisSnapshot MainWindow::mprisSnapshot() {
    MprisSnapshot s;
    const PlayerState& st = ctx_.state;
    s.volume = ctx_.settings.playback.volume;
    if (st.playStream == 0 || !ctx_.playlist.hasCurrent()) return s;
    switch (engine::IsActive(st.playStream)) {
        case engine::ActiveState::kPlaying:
        case engine::ActiveState::kStalled:
            s.playbackStatus = "Playing";
            break;
        case engine::ActiveState::kPaused:
            s.playbackStatus = "Paused";
            break;
        case engine::ActiveState::kStopped:
            break;
    }
    s.hasMedia = true;
    s.trackId = "/org/corvellum/track/" + std::to_string(st.playStream);
    s.canSeek = !st.isLive;
    s.lengthUs = st.isLive ? 0 : ToMicroseconds(PlayerLength(ctx_));
    const std::string& entry = ctx_.playlist.current();
    const bool url = entry.find("://") != std::string::npos;
    s.url = url ? entry
                : std::string(wxFileSystem::FileNameToURL(wxString::FromUTF8(entry)).utf8_str());
    // Tags are read once per stream and per stream-title change (the window title follows it).
    const std::string title = std::string(GetTitle().utf8_str());
    if (mprisTagsStream_ != st.playStream || mprisTagsTitle_ != title) {
        mprisTagsStream_ = st.playStream;
        mprisTagsTitle_ = title;
        const TagSet tags = ReadTagSet(TagChannel(st));
        mprisTitle_ = PlayerTitleText(ctx_);
        mprisArtist_ = TagValue(tags, "ARTIST");
        mprisAlbum_ = TagValue(tags, "ALBUM");
    }
    s.title = mprisTitle_;
    s.artist = mprisArtist_;
    s.album = mprisAlbum_;
    return s;
}

void MainWindow::refreshDesktopServices() {
    if (mpris_) mpris_->refresh();
    const bool playing = ctx_.state.playStream != 0 &&
                         engine::IsActive(ctx_.state.playStream) == engine::ActiveState::kPlaying;
    sleepInhibitor_.setPlaying(playing);
}

void MainWindow::notifySeeked() {
    if (mpris_) mpris_->seeked(ToMicroseconds(PlayerCurrentPosition(ctx_)));
}

void MainWindow::afterCommand(int id) {
    if (IsSeekCommand(id)) notifySeeked();
}

void MainWindow::hideToTray() {
    // Without a tray to hold the icon the window would vanish for good: refuse and say why.
    if (!SystemTrayPresent() && !StatusNotifierHostPresent()) {
        app_.announcer->announce(Translate("No system tray, window not hidden"), true);
        return;
    }
    if (tray_) tray_->show();
    Hide();
}

void MainWindow::restoreFromTray() {
    Show();
    if (IsIconized()) Iconize(false);
    Raise();
    focusKeyTarget();
}

}  // namespace corvellum
