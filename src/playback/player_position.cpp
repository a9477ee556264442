/*
 * Takes position and length from the video engine for video media and otherwise from the active
 * tempo processor, and builds seeks and position saving on them. Every audio query goes through
 * ActiveProcessor, so with no play stream or an inactive processor, position and length read as 0
 * and seeks do nothing.
 */
#include "playback/player_position.h"

#include <algorithm>
#include <cmath>

#include "audio/tempo_registry.h"
#include "playback/player_feedback.h"
#include "storage/database_positions.h"

namespace corvellum {

namespace {

// The engine dropped the stream (freed elsewhere): forget both handles.
bool StreamVanished(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    // A stopped stream may simply have ended; only the engine's handle error as well shows that it
    // is gone.
    if (engine::IsActive(s.playStream) != engine::ActiveState::kStopped) return false;
    if (engine::LastError() != engine::kErrorHandle) return false;
    s.playStream = 0;
    s.sourceStream = 0;
    return true;
}

bool IsVideo(const PlayerContext& ctx) {
    // Video media without a video engine takes the audio path.
    return ctx.state.mediaKind == kMediaVideo && ctx.video != nullptr;
}

}  // namespace

TempoProcessor* ActiveProcessor(const PlayerContext& ctx) {
    if (ctx.state.playStream == 0) return nullptr;
    TempoProcessor* processor = CurrentTempoProcessor();
    return (processor && processor->isActive()) ? processor : nullptr;
}

double PlayerCurrentPosition(const PlayerContext& ctx) {
    if (IsVideo(ctx)) return ctx.video->position();
    TempoProcessor* processor = ActiveProcessor(ctx);
    return processor ? processor->positionSeconds() : 0.0;
}

double PlayerLength(const PlayerContext& ctx) {
    if (IsVideo(ctx)) return ctx.video->duration();
    TempoProcessor* processor = ActiveProcessor(ctx);
    return processor ? processor->lengthSeconds() : 0.0;
}

void SetPlayPosition(PlayerContext& ctx, double seconds) {
    TempoProcessor* processor = ActiveProcessor(ctx);
    if (!processor) return;
    processor->seek(seconds);
    engine::FlushStream(ctx.state.playStream);
}

void PlayerSeekRelative(PlayerContext& ctx, double seconds) {
    if (IsVideo(ctx)) {
        ctx.video->seekRelative(seconds);
        return;
    }
    PlayerState& s = ctx.state;
    // A non-finite offset is refused because std::clamp would pass a NaN through unchanged.
    if (s.playStream == 0 || s.playBusy || s.opening || !std::isfinite(seconds)) return;
    if (StreamVanished(ctx)) return;
    TempoProcessor* processor = ActiveProcessor(ctx);
    if (!processor) return;
    const double length = processor->lengthSeconds();
    // Live streams report no length, so relative seeks stop here.
    if (length <= 0) return;
    // Example: at 10 s in a 30 s file, a -15 s seek gives clamp(-5, 0, 30) = 0.
    SetPlayPosition(ctx, std::clamp(processor->positionSeconds() + seconds, 0.0, length));
    PlayerRefreshStatusBar(ctx);
}

void PlayerSeekAbsolute(PlayerContext& ctx, double seconds) {
    if (IsVideo(ctx)) {
        ctx.video->seekAbsolute(seconds);
        return;
    }
    TempoProcessor* processor = ActiveProcessor(ctx);
    if (!processor || !std::isfinite(seconds)) return;
    const double length = processor->lengthSeconds();
    // max keeps the upper bound at least 0, since std::clamp requires the lower bound not to
    // exceed the upper bound.
    SetPlayPosition(ctx, std::clamp(seconds, 0.0, std::max(0.0, length)));
    PlayerRefresh(ctx);
}

void SavePlayerPosition(PlayerContext& ctx, std::string_view entry) {
    const int minutes = ctx.settings.playback.rememberPosMinutes;
    const bool kept = ctx.hooks.keepsPosition && ctx.hooks.keepsPosition(entry);
    // Saving needs either a positive threshold or a kept entry, plus a database and a non-empty
    // entry.
    if ((minutes <= 0 && !kept) || ctx.database == nullptr || entry.empty()) return;
    TempoProcessor* processor = ActiveProcessor(ctx);
    // Example: with rememberPosMinutes at 20, a 15-minute file (900 s, under 1200 s) is saved only
    // if the hook keeps its entry.
    if (!processor || (!kept && processor->lengthSeconds() < minutes * 60.0)) return;
    SavePosition(*ctx.database, entry, processor->positionSeconds());
}

}  // namespace corvellum
