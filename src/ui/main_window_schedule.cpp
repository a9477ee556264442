// The main window's recording, bookmark and scheduler glue: the core rules live in their own
// folders; this file hands them the player they act on.
#include <ctime>

#include "bookmarks/bookmark_command.h"
#include "playback/player_position.h"
#include "playback/player_volume.h"
#include "playback/transport.h"
#include "ui/main_window.h"

namespace corvellum {

namespace {

// What a scheduled event asks of the player, done with the same calls the keys use.
class ScheduledPlayer final : public SchedulerActions {
  public:
    ScheduledPlayer(PlayerContext& ctx, Recorder& recorder,
                    std::function<void(const std::string&)> replaceAndPlay)
        : ctx_(ctx), recorder_(recorder), replaceAndPlay_(std::move(replaceAndPlay)) {}

    void replaceAndPlay(const std::string& entry) override { replaceAndPlay_(entry); }

    void setMuted(bool muted) override {
        // Silent on purpose: a Recording event mutes without a word, as the user is away.
        ctx_.state.muted = muted;
        if (ctx_.state.playStream == 0) return;
        if (ctx_.settings.advanced.legacyVolume || !ctx_.effects) {
            ApplyVolumeAttribute(ctx_);
        } else {
            ctx_.effects->volumeChanged(ctx_.state.playStream);
        }
    }

    void stopPlayback() override { PlayerStop(ctx_); }
    bool isRecording() const override { return IsRecording(recorder_); }
    void toggleRecording() override {
        ToggleRecording(recorder_, ctx_.state.playStream, ctx_.settings.recording);
    }

  private:
    PlayerContext& ctx_;
    Recorder& recorder_;
    std::function<void(const std::string&)> replaceAndPlay_;
};

}  // namespace

void MainWindow::startScheduler() {
    scheduledPlayer_ = std::make_unique<ScheduledPlayer>(
        ctx_, recorder_, [this](const std::string& entry) { replaceAndPlay({entry}, 0); });
    scheduleEndTimer_ = std::make_unique<WxOneShotTimer>([this] {
        if (scheduler_) EndScheduledEvent(*scheduler_);
    });
    scheduler_ = std::make_unique<SchedulerRun>(database_, *scheduledPlayer_, *app_.announcer,
                                                *scheduleEndTimer_);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            if (scheduler_ && !closed_) CheckScheduledEvents(*scheduler_, std::time(nullptr));
        },
        schedulerTimer_.GetId());
    schedulerTimer_.Start(kSchedulerCheckIntervalMs);
}

void MainWindow::toggleRecording() {
    ToggleRecording(recorder_, ctx_.state.playStream, ctx_.settings.recording);
    refreshStatusBar();
}

void MainWindow::addBookmark() {
    const std::string path = ctx_.playlist.hasCurrent() ? ctx_.playlist.current() : std::string();
    BookmarkCurrentPosition(database_, path, PlayerCurrentPosition(ctx_), *app_.announcer);
}

}  // namespace corvellum
