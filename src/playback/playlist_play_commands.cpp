#include "playback/playlist_play_commands.h"

#include <optional>

#include "i18n/translate.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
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
    ctx.playlist.currentIndex = -1;
}

}  // namespace

void PlaylistReplaceAndPlay(PlaylistPlayer& player, std::vector<std::string> entries,
                            int startIndex) {
    ReplacePlaylist(player.ctx, std::move(entries));
    PlaylistPlayEntry(player, startIndex, true);
}

void PlaylistOpenFiles(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.ui) return;
    const std::vector<std::string> files = ctx.ui->pickOpenFiles(OpenFilesRequest());
    if (files.empty()) return;
    FolderExpansion chosen = PlaylistFromChosenFiles(files, ctx.settings.playback.loadFolder);
    ReplacePlaylist(ctx, std::move(chosen.entries));
    if (ctx.playlist.size() > 0) PlaylistPlayEntry(player, chosen.startIndex, true);
}

void PlaylistAddFolder(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.ui) return;
    const std::optional<std::string> folder =
        ctx.ui->pickFolder(Translate("Select folder to add to playlist"), "");
    if (!folder) return;
    std::vector<std::string> found;
    ScanFolder(*folder, found);
    if (found.empty()) {
        PlayerAnnounce(ctx, Translate("No audio files found"));
        return;
    }
    SortScannedPaths(found);
    const std::size_t count = found.size();
    PlaylistReplaceAndPlay(player, std::move(found), 0);
    PlayerAnnounce(ctx, std::to_string(count) + " " + Translate("files loaded"));
}

void PlaylistPaste(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.ui) return;
    const std::string uriList = UriListFromPaths(ctx.ui->clipboardFiles());
    std::vector<std::string> entries = PasteEntries(uriList, "");
    if (entries.empty()) {
        // Read only when needed: the text of copied files is their list again.
        entries = PasteEntries("", ctx.ui->clipboardText().value_or(""));
    }
    if (entries.empty()) {
        PlayerAnnounce(ctx, Translate("No media in clipboard"));
        return;
    }
    const std::size_t count = entries.size();
    PlaylistReplaceAndPlay(player, std::move(entries), 0);
    PlayerAnnounce(ctx, count == 1 ? Translate("Pasted 1 item")
                                   : std::to_string(count) + " " + Translate("items pasted"));
}

void PlaylistToggleShuffle(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    bool& shuffle = ctx.settings.playback.shuffle;
    shuffle = !shuffle;
    PlayerAnnounce(ctx, Translate(shuffle ? "Shuffle on" : "Shuffle off"));
    if (player.hooks.shuffleChanged) player.hooks.shuffleChanged(shuffle);
    if (ctx.hooks.saveSettings) ctx.hooks.saveSettings();
}

}  // namespace corvellum
