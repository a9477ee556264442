// The main window's side of video: the host libmpv draws into, the audio and video layouts,
// full screen, the Video menu, the cursor in full screen, and the yt-dlp test of the Help menu.
#include <wx/menu.h>

#include <cstdlib>

#include "common/log.h"
#include "i18n/translate.h"
#include "playback/player_feedback.h"
#include "playback/video_commands.h"
#include "shell/command_ids.h"
#include "ui/main_window.h"
#include "youtube/youtube_cache.h"
#include "youtube/ytdlp.h"

// Last: Xlib's macros (KeyPress, None) would clash with the headers above.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace corvellum {

namespace {

constexpr int kCursorHideMs = 3000;
const wxSize kAudioSize(500, 150);
const wxSize kVideoSize(854, 530);

}  // namespace

void MainWindow::startVideo() {
    video_ = std::make_unique<MpvVideoEngine>(&app_.dispatcher);
    video_->setEventHandler([this](VideoEvent event) {
        if (closed_) return;
        // The stream of a YouTube link, whose cached audio is on its way.
        if (youTube_ && youTube_->onVideoEvent(event)) return;
        // The end of a video moves on as any end of file: Next, starting playback.
        if (PlayerOnVideoEvent(ctx_, event, videoFailures_)) runCommand(cmd::kNext);
    });
    video_->configureWith([this] { return videoConfig(); });
    ctx_.video = video_.get();
    ctx_.hooks.showVideoLayout = [this](bool video) { showVideoLayout(video); };
    cursorTimer_ = std::make_unique<WxOneShotTimer>([this] { hideCursorInFullscreen(); });
    // Layout follows the panel: the host fills it (the status bar lies outside it).
    keyTarget_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (videoHost_->IsShown()) videoHost_->SetSize(keyTarget_->GetClientSize());
        event.Skip();
    });
    for (wxWindow* window : {static_cast<wxWindow*>(keyTarget_), videoHost_}) {
        window->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            onFullscreenMouseMove();
            event.Skip();
        });
        window->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
            if (ctx_.state.videoActive) postCommand(cmd::kFullscreen);
        });
        window->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) {
            if (ctx_.state.videoActive) showVideoPopup();
        });
    }
}

MpvEngineConfig MainWindow::videoConfig() {
    MpvEngineConfig config;
    config.wid = videoHostWindowId();
    // The output and decoding settings of the Video section drive libmpv's.
    config.videoOutput = ctx_.settings.video.videoOutput.empty() ? std::string("gpu")
                                                                 : ctx_.settings.video.videoOutput;
    config.hwdec = ctx_.settings.video.hardwareDecoding ? "auto" : "no";
    // The device the player's own sound goes to, the test devices included.
    config.audioDevice = ctx_.settings.playback.deviceName;
    if (config.audioDevice.empty()) {
        if (const char* env = std::getenv("CORVELLUM_AUDIO_DEVICE")) config.audioDevice = env;
    }
    config.ytdlpPath = YtdlpPath();
    // The player's own ceiling, so that an amplified volume is not refused.
    config.volumeMax = 400;
    if (config.wid == 0 && !ownVideoWindowSaid_) {
        // No X11 to embed into: libmpv opens a window of its own.
        ownVideoWindowSaid_ = true;
        app_.announcer->announce(Translate("Video plays in its own window"), true);
    }
    return config;
}

std::int64_t MainWindow::videoHostWindowId() {
#ifdef GDK_WINDOWING_X11
    GtkWidget* widget = videoHost_->m_wxwindow ? videoHost_->m_wxwindow : videoHost_->GetHandle();
    if (!widget || !GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) return 0;
    gtk_widget_realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    // libmpv draws into an X window of its own: ours must be a real one, not GDK's client-side
    // child.
    if (!window || !gdk_window_ensure_native(window)) return 0;
    return static_cast<std::int64_t>(gdk_x11_window_get_xid(window));
#else
    return 0;
#endif
}

void MainWindow::showVideoLayout(bool video) {
    if (video) {
        if (!videoHost_->IsShown()) {
            videoHost_->SetSize(keyTarget_->GetClientSize());
            videoHost_->Show();
        }
        const wxSize size = GetSize();
        if (!ctx_.state.fullscreen && (size.x < 640 || size.y < 400)) SetSize(kVideoSize);
    } else {
        if (ctx_.state.fullscreen) toggleFullscreen();
        if (videoHost_->IsShown()) {
            videoHost_->Hide();
            SetSize(kAudioSize);
        }
    }
    // Keys stay with the panel whatever the host shows.
    focusKeyTarget();
}

void MainWindow::toggleFullscreen() {
    PlayerState& s = ctx_.state;
    if (!s.fullscreen && !videoHost_->IsShown()) return;
    s.fullscreen = !s.fullscreen;
    // wx hides and brings back the menu bar and the status bar itself; the menu stays the same
    // object, so its language and check marks are those it had.
    ShowFullScreen(s.fullscreen, wxFULLSCREEN_ALL);
    if (!s.fullscreen) {
        cursorTimer_->stop();
        SetCursor(wxNullCursor);
        videoHost_->SetCursor(wxNullCursor);
    } else {
        cursorTimer_->start(kCursorHideMs);
    }
    videoHost_->SetSize(keyTarget_->GetClientSize());
    focusKeyTarget();
    app_.announcer->announce(Translate(s.fullscreen ? "Fullscreen" : "Windowed"), true);
}

void MainWindow::onFullscreenMouseMove() {
    if (!ctx_.state.fullscreen) return;
    SetCursor(wxNullCursor);
    videoHost_->SetCursor(wxNullCursor);
    cursorTimer_->start(kCursorHideMs);
}

void MainWindow::hideCursorInFullscreen() {
    if (!ctx_.state.fullscreen) return;
    if (!GetScreenRect().Contains(wxGetMousePosition())) return;
    const wxCursor blank(wxCURSOR_BLANK);
    SetCursor(blank);
    videoHost_->SetCursor(blank);
}

void MainWindow::showVideoPopup() {
    wxMenu popup;
    popup.Append(cmd::kFullscreen, wxString::FromUTF8(Translate("Fullscreen\tF11")));
    popup.AppendSeparator();
    popup.Append(cmd::kCycleSubtitles, wxString::FromUTF8(Translate("Cycle Subtitles")));
    popup.Append(cmd::kLoadSubtitleFile, wxString::FromUTF8(Translate("Load Subtitle File...")));
    popup.Append(cmd::kCycleAudioTrack, wxString::FromUTF8(Translate("Cycle Audio Track")));
    popup.Append(cmd::kCycleAspectRatio, wxString::FromUTF8(Translate("Cycle Aspect Ratio")));
    popup.AppendSeparator();
    popup.Append(cmd::kScreenshot, wxString::FromUTF8(Translate("Take Screenshot")));
    const int chosen = GetPopupMenuSelectionFromUser(popup);
    if (chosen != wxID_NONE) runCommand(chosen);
}

bool MainWindow::runVideoCommand(int id) {
    PlayerContext& c = ctx_;
    switch (id) {
        case cmd::kFullscreen:
            if (c.state.videoActive || c.state.fullscreen) toggleFullscreen();
            return true;
        case cmd::kCycleSubtitles:
            PlayerVideoCycleSubtitles(c);
            return true;
        case cmd::kLoadSubtitleFile: {
            if (c.state.mediaKind != kMediaVideo) return true;
            FilePickRequest request;
            request.title = Translate("Load Subtitle File...");
            request.filters = {{Translate("Subtitle Files"), "*.srt;*.ass;*.ssa;*.sub;*.vtt"},
                               {Translate("All Files"), "*"}};
            const std::vector<std::string> files = uiPort_.pickOpenFiles(request);
            if (!files.empty()) PlayerVideoLoadSubtitle(c, files.front());
            return true;
        }
        case cmd::kSubtitlesOff:
            PlayerVideoSubtitlesOff(c);
            return true;
        case cmd::kCycleAudioTrack:
            PlayerVideoCycleAudioTrack(c);
            return true;
        case cmd::kCycleAspectRatio:
            PlayerVideoCycleAspect(c);
            return true;
        case cmd::kScreenshot:
            PlayerVideoScreenshot(c);
            return true;
        case cmd::kClearYouTubeCache:
            ConfirmAndClearCache(uiPort_, YouTubeCacheFolder());
            return true;
        case cmd::kTestYouTubePlayback: {
            const YtdlpTestReport report = TestYtdlp(video_->isAvailable());
            const MessageIcon icon = report.icon == YtdlpTestIcon::kInformation
                                         ? MessageIcon::kInformation
                                     : report.icon == YtdlpTestIcon::kError ? MessageIcon::kError
                                                                            : MessageIcon::kWarning;
            uiPort_.showMessage(report.text, report.caption, icon, MessageButtons::kOk);
            return true;
        }
        default:
            return false;
    }
}

void MainWindow::shutDownVideo() {
    if (cursorTimer_) cursorTimer_->stop();
    if (video_) video_->shutdown();
}

}  // namespace corvellum
