// The main window's message history keys, where am I, the sleep timer key, and how each group
// of announcements reaches the user.
#include "audio/effect_params_text.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/player_position.h"
#include "playback/tag_channel.h"
#include "shell/command_ids.h"
#include "ui/logic/window_title.h"
#include "ui/main_window.h"
#include "ui/message_history_dialog.h"

namespace corvellum {

namespace {

// "Echo enabled" without its last word: the effect's name as its key says it.
std::string WithoutLastWord(const std::string& text) {
    // The last space splits the text: "Echo enabled" gives "Echo". Text with no space comes back
    // whole.
    const std::size_t space = text.rfind(' ');
    return space == std::string::npos ? text : text.substr(0, space);
}

}  // namespace

// Returns true for every id in the message group, even when no speech history kit exists and the
// key does nothing. False means the id belongs to another handler.
bool MainWindow::runMessageCommand(int id) {
    HistorySpeechKit* kit = app_.speechHistory.get();
    switch (id) {
        case cmd::kWhereAmI:
            whereAmI();
            return true;
        case cmd::kSleepTimer:
            sleep_.cycle();
            return true;
        case cmd::kRepeatLastMessage:
            // Each history key replays whatever its history call returns. Without a kit, the key
            // is still consumed.
            if (kit) replayMessage(kit->history().last());
            return true;
        case cmd::kPreviousMessage:
            if (kit) replayMessage(kit->history().back());
            return true;
        case cmd::kNextMessage:
            if (kit) replayMessage(kit->history().forward());
            return true;
        case cmd::kCopyMessage:
            if (kit) {
                const std::string text = kit->history().current();
                // An empty current message is reported as "No messages". A failed clipboard write
                // says nothing at all.
                if (text.empty()) {
                    replayMessage(Translate("No messages"));
                } else if (uiPort_.setClipboardText(text)) {
                    replayMessage(Translate("Message copied to clipboard"));
                }
            }
            return true;
        case cmd::kMessageHistory:
            if (kit) ShowMessageHistoryDialog(this, kit->history(), uiPort_);
            return true;
        default:
            return false;
    }
}

void MainWindow::replayMessage(const std::string& text) {
    // Said past the history, so browsing does not add to what it browses. Speech queued by the
    // announcer in the same moment would cut it, as any announcement cuts the one before.
    if (app_.speechHistory) app_.speechHistory->replay(text);
}

// A video counts as open even without a play stream and is checked first, so it reads as playing
// whatever the stream's state. With nothing open, only the track number, settings, effects,
// recording and sleep fields are filled.
WhereAmIInputs MainWindow::whereAmIInputs() {
    const PlayerState& s = ctx_.state;
    WhereAmIInputs in;
    bool open = false;
    if (s.mediaKind == kMediaVideo && s.videoActive) {
        open = true;
        in.state = WhereState::kPlaying;
    } else if (s.playStream != 0) {
        open = true;
        switch (engine::IsActive(s.playStream)) {
            case engine::ActiveState::kPlaying:
            case engine::ActiveState::kStalled:
                in.state = WhereState::kPlaying;
                break;
            case engine::ActiveState::kPaused:
                in.state = WhereState::kPaused;
                break;
            case engine::ActiveState::kStopped:
                in.state = WhereState::kStopped;
                break;
        }
    }
    if (open) {
        in.title = PlayerWhereAmITitle(ctx_);
        // Without tags the file's name stands for the title, as in the window title.
        if ((in.title == "No title" || in.title == "Nothing playing") &&
            ctx_.playlist.hasCurrent()) {
            const std::string& entry = ctx_.playlist.current();
            in.title = std::string(FileNameOf(entry));
            // When no file name can be taken from the entry, the whole entry stands for the title.
            if (in.title.empty()) in.title = entry;
        }
        in.live = s.isLive;
        in.elapsed = PlayerCurrentPosition(ctx_);
        in.total = PlayerLength(ctx_);
    }
    if (ctx_.playlist.hasCurrent()) {
        // currentIndex counts from zero; the spoken track number counts from one. For example,
        // index 0 of 12 entries gives track 1 of 12.
        in.track = ctx_.playlist.currentIndex + 1;
        in.trackCount = static_cast<int>(ctx_.playlist.entries.size());
    }
    if (open && !s.chapters.empty()) {
        // The last chapter that has begun, named as the chapter keys name it.
        std::size_t found = s.chapters.size();
        // Every chapter is scanned, and the last index whose start is at or before elapsed plus a
        // millisecond is kept. With starts 0, 60 and 120 and elapsed 59.9995, the second passes,
        // giving "Chapter 2".
        for (std::size_t i = 0; i < s.chapters.size(); ++i) {
            if (s.chapters[i].start <= in.elapsed + 0.001) found = i;
        }
        if (found < s.chapters.size()) {
            in.chapter = Translate("Chapter ") + std::to_string(found + 1);
            if (!s.chapters[found].title.empty()) in.chapter += ": " + s.chapters[found].title;
        }
    }
    in.tempoPercent = ctx_.settings.playback.tempo;
    in.pitchSemitones = ctx_.settings.playback.pitch;
    in.rate = ctx_.settings.playback.rate;
    if (ctx_.settings.effects.reverbAlgorithm > 0) {
        const std::string text = ReverbAlgorithmText(ctx_.settings.effects.reverbAlgorithm);
        // Only the part after ": " of the algorithm's display text is kept as the effect's name.
        in.effectsOn.push_back(text.substr(text.find(": ") + 2));
    }
    // DSP effect indices 1 through 7 are checked; index 0 is not.
    for (int index = 1; index < 8; ++index) {
        if (IsDspEffectEnabled(effects_->params(), index)) {
            in.effectsOn.push_back(WithoutLastWord(DspEffectToggleText(index, true)));
        }
    }
    in.recording = IsRecording(recorder_);
    in.sleepAtTrackEnd = sleep_.timer().atEndOfTrack();
    in.sleepMinutes = sleep_.timer().minutesLeft();
    return in;
}

void MainWindow::whereAmI() {
    // When press() reports true for this moment and an entry is current, the entry is spelled out
    // instead of the summary. An empty entry falls through to the full summary.
    if (whereAmIPress_.press(clock_.nowMs())) {
        const std::string& entry = ctx_.playlist.current();
        if (!entry.empty()) {
            app_.announcer->announce(SpelledOut(entry), true);
            return;
        }
    }
    app_.announcer->announce(WhereAmIText(whereAmIInputs()), true);
}

void MainWindow::installAnnouncementDelivery() {
    DeliveryHooks hooks;
    // Maps each group to its own verbosity setting. kOther has no setting and stays spoken.
    hooks.choose = [this](AnnouncementGroup group) {
        const AnnouncementsSection& a = ctx_.settings.announcements;
        int choice = kVerbositySpoken;
        switch (group) {
            case AnnouncementGroup::kTransport:
                choice = a.transport;
                break;
            case AnnouncementGroup::kVolumeAndEffects:
                choice = a.volumeAndEffects;
                break;
            case AnnouncementGroup::kTrackChanges:
                choice = a.trackChanges;
                break;
            case AnnouncementGroup::kStreamTitles:
                choice = a.streamTitles;
                break;
            case AnnouncementGroup::kDownloads:
                choice = a.downloads;
                break;
            case AnnouncementGroup::kOther:
                break;
        }
        // Tone is tested first. Any value other than tone or silent is delivered as speech.
        if (choice == kVerbosityTone) return Delivery::kTone;
        return choice == kVerbositySilent ? Delivery::kSilent : Delivery::kSpoken;
    };
    hooks.tone = [this](AnnouncementGroup group) {
        // The tone's loudness is derived from both the tone level setting and the playback volume.
        tones_.play(group, ToneAmplitude(ctx_.settings.announcements.toneLevel,
                                         ctx_.settings.playback.volume));
    };
    // What was toned or silenced is still there to look back on with the history keys.
    hooks.unspoken = [this](std::string_view text) {
        if (app_.speechHistory) app_.speechHistory->history().add(text);
    };
    app_.announcer->setDelivery(std::move(hooks));
}

}  // namespace corvellum
