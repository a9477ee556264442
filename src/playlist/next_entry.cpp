/*
 * Chooses the next entry and the target of a move by tracks from the playlist's current index;
 * neither function changes the playlist.
 */
#include "playlist/next_entry.h"

#include <algorithm>

namespace corvellum {

std::optional<int> ChooseNextEntry(const Playlist& playlist, const NextEntryRules& rules,
                                   const RandomSource& random) {
    const int count = playlist.size();
    if (count == 0) return std::nullopt;
    // Repeat track applies only when there is a valid current entry; otherwise the rules below
    // decide.
    if (rules.repeatMode == 1 && playlist.hasCurrent()) return playlist.currentIndex;
    if (rules.shuffle && count >= 2 && random) {
        // With two entries or more a different one turns up sooner or later.
        int index = playlist.currentIndex;
        while (index == playlist.currentIndex) {
            // Draws until the index differs from the current one; with no current entry (-1) the
            // first draw is taken. Example: 5 entries and a draw of 12 give 12 % 5 = 2.
            index = static_cast<int>(random() % static_cast<std::uint32_t>(count));
        }
        return index;
    }
    // No current entry (-1) starts from the first one.
    const int next = std::max(playlist.currentIndex + 1, 0);
    if (next < count) return next;
    if (rules.repeatMode == 2) return 0;
    return std::nullopt;
}

std::optional<int> MoveByTracksTarget(const Playlist& playlist, int count) {
    const int size = playlist.size();
    if (size == 0) return std::nullopt;
    // Summed in long long so a large count cannot overflow int. Example: current 2, count -10,
    // size 5 clamps to 0.
    const long long target =
        std::clamp<long long>(static_cast<long long>(playlist.currentIndex) + count, 0, size - 1);
    if (target == playlist.currentIndex) return std::nullopt;
    return static_cast<int>(target);
}

}  // namespace corvellum
