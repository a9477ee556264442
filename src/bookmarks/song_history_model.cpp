/*
 * Backs the song history dialog. Entries load from the database on construction and after a clear,
 * and each is shown as its title, a tab and the local time of its timestamp. Copy puts the
 * selected title on the clipboard and announces it only when the clipboard took it. Clear runs
 * only after the confirm callback agrees.
 */
#include "bookmarks/song_history_model.h"

#include <ctime>

#include "i18n/translate.h"

namespace corvellum {

std::string SongHistoryRow(const SongHistoryEntry& entry) {
    const std::time_t when = static_cast<std::time_t>(entry.timestamp);
    std::tm local{};
    char stamp[32] = "";
    // If localtime_r fails, the stamp stays empty and the row is the title followed by a tab.
    if (localtime_r(&when, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    }
    return entry.title + "\t" + stamp;
}

SongHistoryModel::SongHistoryModel(Database& db) : db_(db) {
    reload();
}

void SongHistoryModel::reload() {
    entries_ = ListSongHistory(db_);
    // Each reload resets the selection to the first row, or to -1 when the history is empty.
    selected_ = entries_.empty() ? -1 : 0;
}

std::vector<std::string> SongHistoryModel::rows() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const SongHistoryEntry& e : entries_) out.push_back(SongHistoryRow(e));
    return out;
}

void SongHistoryModel::select(int row) {
    selected_ = row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

bool SongHistoryModel::copySelected(UiPort& ui, Announcer& announcer) const {
    if (selected_ < 0) return false;
    // Saying "copied" when the clipboard was not taken would mislead.
    if (!ui.setClipboardText(entries_[static_cast<std::size_t>(selected_)].title)) return false;
    announcer.announce(Translate("Song copied"), true);
    return true;
}

bool SongHistoryModel::clear(const ConfirmQuestion& confirm) {
    // Copies: two untranslated keys would share one lookup buffer.
    const std::string question = TranslateUtf8("Clear all song history?");
    const std::string caption = TranslateUtf8("Song History");
    // An empty callback counts as a refusal, so nothing is cleared without an answer.
    if (!confirm || !confirm(question, caption)) return false;
    ClearSongHistory(db_);
    reload();
    return true;
}

}  // namespace corvellum
