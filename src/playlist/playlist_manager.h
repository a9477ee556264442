// The Playlist Manager dialog's logic: numbered rows, a multiple selection with a caret row,
// and delete, paste, move, play and follow on the playlist it edits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/announcer.h"
#include "common/ui_port.h"
#include "playlist/playlist.h"

namespace corvellum {

// The fixed key summary shown under the list.
std::string PlaylistManagerKeyHelp();

// The name a row shows: the text after the last "/" or "\" (a URL's last path segment, its
// query and fragment left out).
std::string PlaylistEntryName(const std::string& entry);

class PlaylistManagerModel {
  public:
    // Works on the player's playlist; opens with the current entry selected.
    explicit PlaylistManagerModel(Playlist& playlist);

    // "1. name", "2. name", ...
    std::vector<std::string> rows() const;

    // The selection as the list box has it: rows in ascending order, and the caret (focused)
    // row or -1. Out-of-range rows are dropped.
    void setSelection(std::vector<int> rows, int caret);
    const std::vector<int>& selectedRows() const { return selected_; }
    int caretRow() const { return caret_; }
    // Ctrl+A.
    void selectAll();

    // Enter or a double-click: the row to play (started) before the dialog closes; nothing when
    // there is no caret row.
    std::optional<int> rowToPlay() const;

    // Delete: removes every selected row and keeps currentIndex on the entry in play (-1 when
    // that entry was removed; it keeps playing). The count, " " and "removed" to say; nothing
    // when no row was selected.
    std::optional<std::string> deleteSelected();

    // Ctrl+V with the entries collected from the clipboard: inserted after the caret row (at
    // the end without one). The count, " " and "files pasted" to say; nothing when there was
    // nothing to paste.
    std::optional<std::string> paste(const std::vector<std::string>& entries);

    // Alt+Up and Alt+Down: the selected rows move by one and stay selected, currentIndex
    // following the entry in play. False when the move is not possible (the key then goes to
    // the list unchanged).
    bool moveUp();
    bool moveDown();

    // A new entry started playing: with follow on, its row becomes the selection and caret.
    void followCurrent(bool follow);

  private:
    void selectOnly(int row);

    Playlist& playlist_;
    std::vector<int> selected_;
    int caret_ = -1;
};

// Save: "Playlist is empty." for an empty playlist; otherwise asks for a file (M3U or M3U8,
// ".m3u" added to a name without an extension), writes it and says "Playlist saved", or shows
// "Failed to save playlist.". True when a file was written.
bool SavePlaylistAsM3u(const Playlist& playlist, UiPort& ui, Announcer& announcer);

}  // namespace corvellum
