/*
 * Defines the seek units, decides which ones the settings and the current media make available,
 * and handles the unit switch. Units 0 to 11 come from a fixed table, while index kChapterSeekUnit
 * is the chapter unit and is checked apart. Changing the unit walks the available ones in one
 * direction without wrapping and announces the label it reaches.
 */
#include "playback/seek_units.h"

#include <array>

#include "i18n/translate.h"
#include "playback/player_feedback.h"

namespace corvellum {

namespace {

// Each row holds an amount (seconds, or tracks when the flag is set) and the label that is
// translated and spoken.
constexpr std::array<SeekUnit, kSeekUnitCount> kUnits{{
    {1, "1 second", false},
    {5, "5 seconds", false},
    {10, "10 seconds", false},
    {30, "30 seconds", false},
    {60, "1 minute", false},
    {300, "5 minutes", false},
    {600, "10 minutes", false},
    {1800, "30 minutes", false},
    {3600, "1 hour", false},
    {1, "1 track", true},
    {5, "5 tracks", true},
    {10, "10 tracks", true},
}};

// Index 1, "5 seconds", is used when no unit is available and as the label for an unknown index.
constexpr int kDefaultUnit = 1;

}  // namespace

const SeekUnit* FindSeekUnit(int index) {
    if (index < 0 || index >= kSeekUnitCount) return nullptr;
    return &kUnits[static_cast<std::size_t>(index)];
}

bool IsSeekUnitAvailable(const PlayerContext& ctx, int index) {
    const MovementSection& movement = ctx.settings.movement;
    if (index == kChapterSeekUnit) return movement.chapterSeek && !ctx.state.chapters.empty();
    const SeekUnit* unit = FindSeekUnit(index);
    if (!unit || !movement.seekUnits[static_cast<std::size_t>(index)]) return false;
    // Track units need two entries or more to move between.
    return !unit->tracks || ctx.playlist.size() >= 2;
}

std::string SeekUnitLabel(int index) {
    if (index == kChapterSeekUnit) return Translate("1 chapter");
    const SeekUnit* unit = FindSeekUnit(index);
    return Translate(unit ? unit->label : kUnits[kDefaultUnit].label);
}

void PlayerChangeSeekUnit(PlayerContext& ctx, int direction) {
    int& current = ctx.settings.movement.currentSeek;
    int available = 0;
    int first = -1;
    for (int i = 0; i <= kChapterSeekUnit; ++i) {
        if (!IsSeekUnitAvailable(ctx, i)) continue;
        ++available;
        if (first < 0) first = i;
    }
    if (available == 0) {
        current = kDefaultUnit;
    } else {
        // An unavailable current unit first snaps to the first available one, and the step then
        // starts from there.
        if (!IsSeekUnitAvailable(ctx, current)) current = first;
        if (available > 1) {
            const int step = direction < 0 ? -1 : 1;
            // No wrap: with units 0, 2 and 4 available and current 2, moving back gives 0, and
            // moving back again leaves 0.
            for (int i = current + step; i >= 0 && i <= kChapterSeekUnit; i += step) {
                if (IsSeekUnitAvailable(ctx, i)) {
                    current = i;
                    break;
                }
            }
        }
    }
    const AnnouncementGroupScope group(AnnouncementGroup::kTransport);
    PlayerAnnounce(ctx, SeekUnitLabel(current));
}

void PlayerAnnounceSeekUnit(PlayerContext& ctx) {
    PlayerAnnounce(ctx, SeekUnitLabel(ctx.settings.movement.currentSeek));
}

}  // namespace corvellum
