#include "playback/player_chapters.h"

#include "i18n/translate.h"
#include "playback/chapters_tags.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/tag_channel.h"

namespace corvellum {

namespace {

// Chapter starts closer than this after the position count as already reached: only the rounding
// of a seek that has just landed on a start. The position is what the listener hears, so a
// chapter about to begin is the one they mean.
constexpr double kNextChapterMargin = 0.02;
// Within this much of a chapter's start, "previous" goes one chapter further back.
constexpr double kRestartWindow = 3.0;

void AnnounceChapter(PlayerContext& ctx, std::size_t index) {
    const Chapter& chapter = ctx.state.chapters[index];
    std::string text = Translate("Chapter ") + std::to_string(index + 1);
    if (!chapter.title.empty()) text += ": " + chapter.title;
    const AnnouncementGroupScope group(AnnouncementGroup::kTransport);
    PlayerAnnounce(ctx, text);
}

bool CanMoveByChapter(const PlayerContext& ctx) {
    return !ctx.state.chapters.empty() && ctx.state.playStream != 0;
}

}  // namespace

void LoadPlayerChapters(PlayerContext& ctx, engine::Handle source) {
    PlayerState& s = ctx.state;
    if (s.keepChapters) {
        s.keepChapters = false;
        return;
    }
    s.chapters.clear();
    if (source == 0) return;
    s.chapters = ChaptersFromTags(ReadTagSet(source));
}

void PlayerNextChapter(PlayerContext& ctx) {
    if (!CanMoveByChapter(ctx)) return;
    const double position = PlayerCurrentPosition(ctx);
    const auto& chapters = ctx.state.chapters;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        if (chapters[i].start > position + kNextChapterMargin) {
            PlayerSeekAbsolute(ctx, chapters[i].start);
            AnnounceChapter(ctx, i);
            return;
        }
    }
}

void PlayerPreviousChapter(PlayerContext& ctx) {
    if (!CanMoveByChapter(ctx)) return;
    const double position = PlayerCurrentPosition(ctx);
    const auto& chapters = ctx.state.chapters;
    std::size_t found = chapters.size();  // the last chapter starting at or before the position
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        if (chapters[k].start <= position) found = k;
    }
    if (found == chapters.size()) {
        PlayerSeekAbsolute(ctx, 0.0);
        return;
    }
    const std::size_t i = found;
    if (position - chapters[i].start > kRestartWindow) {
        PlayerSeekAbsolute(ctx, chapters[i].start);
        AnnounceChapter(ctx, i);
    } else if (i > 0) {
        PlayerSeekAbsolute(ctx, chapters[i - 1].start);
        AnnounceChapter(ctx, i - 1);
    } else {
        PlayerSeekAbsolute(ctx, 0.0);
        PlayerAnnounce(ctx, Translate("Beginning"));
    }
}

}  // namespace corvellum
