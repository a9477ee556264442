// The Song History dialog: titles captured from stream metadata, newest first, to copy or clear.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/announcer.h"
#include "common/ui_port.h"
#include "storage/database.h"
#include "storage/database_history.h"

namespace corvellum {

// Asks a yes/no question (translated text and caption); true for Yes.
using ConfirmQuestion = std::function<bool(const std::string& text, const std::string& caption)>;

// A row: the title, a tab, and the local time as "%Y-%m-%d %H:%M:%S".
std::string SongHistoryRow(const SongHistoryEntry& entry);

class SongHistoryModel {
  public:
    // Loads the newest 100 titles; the first row is selected when there is one.
    explicit SongHistoryModel(Database& db);

    const std::vector<SongHistoryEntry>& entries() const { return entries_; }
    std::vector<std::string> rows() const;
    int selected() const { return selected_; }
    void select(int row);

    // Copy (button or Ctrl+C): the selected title, without its time, goes to the clipboard and
    // "Song copied" is said. False when nothing is selected or the clipboard refused it.
    bool copySelected(UiPort& ui, Announcer& announcer) const;

    // Clear: asks "Clear all song history?"; on Yes deletes every title and reloads. True when
    // the history was cleared.
    bool clear(const ConfirmQuestion& confirm);

  private:
    void reload();

    Database& db_;
    std::vector<SongHistoryEntry> entries_;
    int selected_ = -1;
};

}  // namespace corvellum
