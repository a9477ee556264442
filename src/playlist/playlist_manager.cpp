/*
 * Backs the playlist manager dialog: a model over a borrowed Playlist keeps a sorted,
 * duplicate-free list of selected rows and a caret row. Each edit (delete, paste, move up or down)
 * updates the entries and currentIndex together, so the open entry keeps pointing at the same
 * item. Rows read "n. name" with the name cut from the path or URL. SavePlaylistAsM3u asks for a
 * file name, writes M3U text and reports the outcome through the UI port and the announcer.
 */
#include "playlist/playlist_manager.h"

#include <algorithm>
#include <filesystem>

#include "i18n/translate.h"
#include "playlist/m3u_file.h"
#include "playlist/playlist_entry.h"

namespace corvellum {

std::string PlaylistManagerKeyHelp() {
    return Translate(
        "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close");
}

std::string PlaylistEntryName(const std::string& entry) {
    std::string_view text = entry;
    if (IsUrlEntry(text)) text = text.substr(0, text.find_first_of("?#"));
    const std::size_t slash = text.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

PlaylistManagerModel::PlaylistManagerModel(Playlist& playlist) : playlist_(playlist) {
    // Starts with the current entry selected, or nothing selected when there is none.
    selectOnly(playlist_.currentIndex);
}

std::vector<std::string> PlaylistManagerModel::rows() const {
    std::vector<std::string> out;
    out.reserve(playlist_.entries.size());
    for (std::size_t i = 0; i < playlist_.entries.size(); ++i) {
        out.push_back(std::to_string(i + 1) + ". " + PlaylistEntryName(playlist_.entries[i]));
    }
    return out;
}

void PlaylistManagerModel::selectOnly(int row) {
    selected_.clear();
    caret_ = -1;
    if (row >= 0 && row < playlist_.size()) {
        selected_.push_back(row);
        caret_ = row;
    }
}

void PlaylistManagerModel::setSelection(std::vector<int> rows, int caret) {
    const int count = playlist_.size();
    // Rows are filtered, sorted and made unique because deleting and moving rely on ascending
    // order. Example: [3, 1, 3, 9] with 5 entries gives [1, 3].
    std::erase_if(rows, [count](int r) { return r < 0 || r >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selected_ = std::move(rows);
    caret_ = caret >= 0 && caret < count ? caret : -1;
}

void PlaylistManagerModel::selectAll() {
    // The caret is left where it was.
    selected_.clear();
    for (int i = 0; i < playlist_.size(); ++i) selected_.push_back(i);
}

std::optional<int> PlaylistManagerModel::rowToPlay() const {
    if (caret_ < 0 || caret_ >= playlist_.size()) return std::nullopt;
    return caret_;
}

std::optional<std::string> PlaylistManagerModel::deleteSelected() {
    if (selected_.empty()) return std::nullopt;
    const std::vector<int> removed = selected_;
    // Erasing from the highest row down keeps the lower indexes valid. Example: rows [1, 3],
    // current 4: erasing 3 makes current 3, erasing 1 makes it 2.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        const int r = *it;
        playlist_.entries.erase(playlist_.entries.begin() + r);
        if (r < playlist_.currentIndex) {
            --playlist_.currentIndex;
        } else if (r == playlist_.currentIndex) {
            playlist_.currentIndex = -1;
        }
    }
    // The row now at the first removed position is selected, or the last row; when the list is
    // empty, size - 1 is -1 and the selection is cleared.
    selectOnly(std::min(removed.front(), playlist_.size() - 1));
    return std::to_string(removed.size()) + " " + Translate("removed");
}

std::optional<std::string> PlaylistManagerModel::paste(const std::vector<std::string>& entries) {
    if (entries.empty()) return std::nullopt;
    // Pasted entries go after the caret row, or at the end when there is no caret; a current entry
    // at or after that point shifts by the count.
    const int at = caret_ >= 0 && caret_ < playlist_.size() ? caret_ + 1 : playlist_.size();
    playlist_.entries.insert(playlist_.entries.begin() + at, entries.begin(), entries.end());
    if (playlist_.currentIndex >= at) playlist_.currentIndex += static_cast<int>(entries.size());
    selectOnly(at);
    return std::to_string(entries.size()) + " " + Translate("files pasted");
}

bool PlaylistManagerModel::moveUp() {
    // Rows are moved in ascending order so adjacent selected rows move as a block. Example:
    // entries A B C D, current 1 (B), rows [2, 3]: the result is A C D B with current 3, still B.
    if (selected_.empty() || selected_.front() <= 0) return false;
    int& current = playlist_.currentIndex;
    for (int& row : selected_) {
        std::swap(playlist_.entries[static_cast<std::size_t>(row)],
                  playlist_.entries[static_cast<std::size_t>(row - 1)]);
        if (row == current) {
            --current;
        } else if (row - 1 == current) {
            ++current;
        }
        --row;
    }
    caret_ = selected_.front();
    return true;
}

bool PlaylistManagerModel::moveDown() {
    // Going from the bottom up keeps a block of adjacent rows together, as moveUp does from the
    // top.
    if (selected_.empty() || selected_.back() >= playlist_.size() - 1) return false;
    int& current = playlist_.currentIndex;
    for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) {
        int& row = *it;
        std::swap(playlist_.entries[static_cast<std::size_t>(row)],
                  playlist_.entries[static_cast<std::size_t>(row + 1)]);
        if (row == current) {
            ++current;
        } else if (row + 1 == current) {
            --current;
        }
        ++row;
    }
    // The first row moved is the last one selected.
    caret_ = selected_.back();
    return true;
}

void PlaylistManagerModel::followCurrent(bool follow) {
    // Nothing changes when following is off or there is no valid current entry.
    if (follow && playlist_.hasCurrent()) selectOnly(playlist_.currentIndex);
}

bool SavePlaylistAsM3u(const Playlist& playlist, UiPort& ui, Announcer& announcer) {
    // An empty playlist shows a notice and opens no file dialog.
    if (playlist.entries.empty()) {
        const std::string text = TranslateUtf8("Playlist is empty.");
        ui.showMessage(text, TranslateUtf8("Save Playlist"), MessageIcon::kInformation);
        return false;
    }
    FilePickRequest request;
    request.fileName = "playlist.m3u";
    request.filters = {{TranslateUtf8("M3U Playlist (*.m3u)"), "*.m3u"},
                       {TranslateUtf8("M3U8 Playlist (*.m3u8)"), "*.m3u8"},
                       {TranslateUtf8("All Files (*.*)"), "*.*"}};
    const std::optional<std::string> chosen = ui.pickSaveFile(request);
    // A cancelled dialog or an empty name returns false without any message.
    if (!chosen || chosen->empty()) return false;
    std::filesystem::path path(*chosen);
    // Example: "mix" becomes "mix.m3u"; a name with any extension is kept, and M3U text is written
    // either way.
    if (!path.has_extension()) path += ".m3u";
    if (!SaveM3u(path, playlist.entries)) {
        const std::string text = TranslateUtf8("Failed to save playlist.");
        ui.showMessage(text, TranslateUtf8("Error"), MessageIcon::kError);
        return false;
    }
    announcer.announce(Translate("Playlist saved"), true);
    return true;
}

}  // namespace corvellum
