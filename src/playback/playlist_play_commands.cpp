/*
 * The playlist-filling commands turn a user choice (picked files, a picked folder, the clipboard)
 * into entries, replace the list and start its first or chosen entry. Reading that may touch the
 * disk goes to PlaylistRunScan as a work function plus a done callback. With a scan job, the work
 * runs on the job's worker and done runs afterwards on the UI thread; without one, both run before
 * the call returns. The done callbacks capture the player by reference, so it must outlive any
 * pending scan. Paste tries the clipboard's file list first and falls back to its text.
 */
#include "playback/playlist_play_commands.h"

#include <optional>

#include "i18n/translate.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/scan_feedback.h"
#include "playlist/chosen_files.h"
#include "playlist/file_uri.h"
#include "playlist/folder_scan.h"
#include "playlist/open_files_request.h"
#include "playlist/paste_entries.h"

namespace corvellum {

namespace {

// Replacing the list leaves no current entry, so play entry would not save the position of
// what plays now: save it here or a long file's place is lost.
void ReplacePlaylist(PlayerContext& ctx, std::vector<std::string> entries) {
    if (ctx.state.playStream != 0 && ctx.playlist.hasCurrent()) {
        SavePlayerPosition(ctx, ctx.playlist.current());
    }
    ctx.playlist.entries = std::move(entries);
    // -1 leaves no current entry until PlaylistPlayEntry opens one.
    ctx.playlist.currentIndex = -1;
}

}  // namespace

void PlaylistReplaceAndPlay(PlaylistPlayer& player, std::vector<std::string> entries,
                            int startIndex) {
    ReplacePlaylist(player.ctx, std::move(entries));
    PlaylistPlayEntry(player, startIndex, true);
}

void PlaylistRunScan(PlaylistPlayer& player, FolderScanJob* scans, FolderScanJob::Work work,
                     FolderScanJob::Done done) {
    if (!scans) {
        // Without a job the work runs here with a default ScanControl, and done follows at once on
        // the same thread.
        done(work(ScanControl()));
        return;
    }
    PlayerContext& ctx = player.ctx;
    // The third callback is how the job says "Scanning folder..."; the job decides when it runs.
    scans->start(std::move(work), std::move(done), [&ctx] {
        const AnnouncementGroupScope group(AnnouncementGroup::kDownloads);
        PlayerAnnounce(ctx, Translate("Scanning folder..."));
    });
}

void PlaylistOpenFiles(PlaylistPlayer& player, FolderScanJob* scans) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.ui) return;
    // An empty result is a cancelled dialog, which leaves the playlist as it was.
    std::vector<std::string> files = ctx.ui->pickOpenFiles(OpenFilesRequest());
    if (files.empty()) return;
    const bool loadFolder = ctx.settings.playback.loadFolder;
    PlaylistRunScan(
        player, scans,
        [files = std::move(files), loadFolder](const ScanControl& control) {
            return PlaylistFromChosenFiles(files, loadFolder, control);
        },
        [&player](FolderExpansion chosen) {
            ReplacePlaylist(player.ctx, std::move(chosen.entries));
            // An expansion with no entries still replaces the list, but nothing is started.
            if (player.ctx.playlist.size() > 0) PlaylistPlayEntry(player, chosen.startIndex, true);
        });
}

void PlaylistAddFolder(PlaylistPlayer& player, FolderScanJob* scans) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.ui) return;
    // While a scan runs, the command only reports its progress, e.g. "Scanning: 2,431 files
    // found".
    if (scans && scans->busy()) {
        const AnnouncementGroupScope group(AnnouncementGroup::kDownloads);
        PlayerAnnounce(ctx, ScanProgressText(scans->found()));
        return;
    }
    std::optional<std::string> folder =
        ctx.ui->pickFolder(Translate("Select folder to add to playlist"), "");
    // No value means the folder picker was cancelled.
    if (!folder) return;
    PlaylistRunScan(
        player, scans,
        [folder = std::move(*folder)](const ScanControl& control) {
            FolderExpansion found;
            ScanFolder(folder, found.entries, control);
            // Sorting a large tree takes a while too; it belongs off the UI thread.
            if (!control.cancelled()) SortScannedPaths(found.entries);
            return found;
        },
        [&player](FolderExpansion found) {
            if (found.entries.empty()) {
                PlayerAnnounce(player.ctx, Translate("No audio files found"));
                return;
            }
            // The count is taken before the entries are moved into the playlist.
            const std::size_t count = found.entries.size();
            PlaylistReplaceAndPlay(player, std::move(found.entries), 0);
            const AnnouncementGroupScope group(AnnouncementGroup::kDownloads);
            PlayerAnnounce(player.ctx, FilesLoadedText(count));
        });
}

namespace {

// A read whose result is entries alone, as the scan job takes it.
FolderScanJob::Work EntriesWork(
    std::function<std::vector<std::string>(const ScanControl& control)> read) {
    // Wraps a reader that returns plain entries into the FolderExpansion result the scan job's
    // Work produces.
    return [read = std::move(read)](const ScanControl& control) {
        FolderExpansion result;
        result.entries = read(control);
        return result;
    };
}

void FinishPaste(PlaylistPlayer& player, std::vector<std::string> entries) {
    PlayerContext& ctx = player.ctx;
    if (entries.empty()) {
        PlayerAnnounce(ctx, Translate("No media in clipboard"));
        return;
    }
    const std::size_t count = entries.size();
    PlaylistReplaceAndPlay(player, std::move(entries), 0);
    // Example: three entries say "3 items pasted"; a single one says "Pasted 1 item".
    PlayerAnnounce(ctx, count == 1 ? Translate("Pasted 1 item")
                                   : std::to_string(count) + " " + Translate("items pasted"));
}

void PasteText(PlaylistPlayer& player, FolderScanJob* scans) {
    // No clipboard text is treated as empty text.
    std::string text = player.ctx.ui->clipboardText().value_or("");
    // Text that needs no disk is parsed here at once. Other text goes to the worker like a folder
    // scan.
    if (!scans || !PasteTextNeedsDisk(text)) {
        // Taken at once, so a scan still running must not replace it afterwards.
        if (scans) scans->cancel();
        FinishPaste(player, PasteEntriesFromText(text));
        return;
    }
    PlaylistRunScan(
        player, scans, EntriesWork([text = std::move(text)](const ScanControl& control) {
            return PasteEntriesFromText(text, control);
        }),
        [&player](FolderExpansion pasted) { FinishPaste(player, std::move(pasted.entries)); });
}

}  // namespace

void PlaylistPaste(PlaylistPlayer& player, FolderScanJob* scans) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.ui) return;
    // Copied files become a URI list; an empty list means the clipboard held no files.
    std::string uriList = UriListFromPaths(ctx.ui->clipboardFiles());
    if (uriList.empty()) {
        PasteText(player, scans);
        return;
    }
    PlaylistRunScan(player, scans,
                    EntriesWork([uriList = std::move(uriList)](const ScanControl& control) {
                        return PasteEntriesFromUriList(uriList, control);
                    }),
                    [&player, scans](FolderExpansion pasted) {
                        // Read only when needed: the text of copied files is their list again.
                        if (pasted.entries.empty()) {
                            PasteText(player, scans);
                            return;
                        }
                        FinishPaste(player, std::move(pasted.entries));
                    });
}

void PlaylistToggleShuffle(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    // A reference into the settings, so the flip changes the stored value directly.
    bool& shuffle = ctx.settings.playback.shuffle;
    shuffle = !shuffle;
    const AnnouncementGroupScope group(AnnouncementGroup::kTransport);
    PlayerAnnounce(ctx, Translate(shuffle ? "Shuffle on" : "Shuffle off"));
    if (player.hooks.shuffleChanged) player.hooks.shuffleChanged(shuffle);
    // The settings are written only when a saver hook is installed.
    if (ctx.hooks.saveSettings) ctx.hooks.saveSettings();
}

}  // namespace corvellum
