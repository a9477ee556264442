#include "playback/gapless_ahead.h"

#include <memory>
#include <vector>

#include "audio/tempo_registry.h"
#include "playback/media_openers.h"
#include "playback/media_paths.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playlist/next_entry.h"
#include "storage/database_positions.h"

namespace corvellum {

struct GaplessAhead {
    enum class Stage { kIdle, kOpening, kQueued };
    Stage stage = Stage::kIdle;
    engine::Handle stream = 0;  // the playing stream the entry continues
    engine::Handle tried = 0;   // a stream for which an attempt was made (one per stream)
    int index = -1;
    engine::Handle source = 0;
    std::unique_ptr<TempoProcessor> processor;
    std::uint32_t sync = 0;
    engine::CancelFlag cancel;
    std::uint64_t generation = 0;
    // Processors whose output already went to a stream that is still alive: the engine may
    // still call them, so they live until that stream is freed.
    struct Retired {
        engine::Handle stream;
        std::unique_ptr<TempoProcessor> processor;
        engine::Handle source;
    };
    std::vector<Retired> retired;
};

namespace {

GaplessAhead& StateOf(PlaylistPlayer& player) {
    if (!player.gapless) player.gapless = std::make_shared<GaplessAhead>();
    return *player.gapless;
}

bool StreamAlive(engine::Handle stream) {
    engine::ChannelInfo info;
    return stream != 0 && engine::GetChannelInfo(stream, &info);
}

// Lets go of a processor that never got or no longer has the output, and of its source (which
// a SoundTouch processor frees itself).
void Dispose(std::unique_ptr<TempoProcessor> processor, engine::Handle source) {
    const bool owns = processor->kind() == kTempoSoundTouch;
    processor->releaseKeepingOutput();
    if (!owns && source != 0) engine::FreeStream(source);
}

void Reap(GaplessAhead& g) {
    std::erase_if(g.retired, [](GaplessAhead::Retired& r) {
        if (StreamAlive(r.stream)) return false;
        Dispose(std::move(r.processor), r.source);
        return true;
    });
}

void Clear(GaplessAhead& g) {
    if (g.cancel) g.cancel->store(true);
    g.cancel.reset();
    ++g.generation;
    if (g.stage == GaplessAhead::Stage::kQueued && g.processor) {
        if (g.sync != 0) engine::RemoveSync(g.stream, g.sync);
        // Taken back before the stream reached it: nothing calls the processor any more.
        // Otherwise the stream already plays it and it must outlive the stream.
        if (engine::ClearQueuedProc(g.stream) || !StreamAlive(g.stream)) {
            Dispose(std::move(g.processor), g.source);
        } else {
            g.retired.push_back({g.stream, std::move(g.processor), g.source});
        }
    }
    g.processor.reset();
    g.stage = GaplessAhead::Stage::kIdle;
    g.stream = 0;
    g.index = -1;
    g.source = 0;
    g.sync = 0;
    Reap(g);
}

// The entry that will follow, or nothing when the change cannot be seamless.
std::optional<int> SeamlessNext(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    const PlayerState& s = ctx.state;
    const PlaybackSection& playback = ctx.settings.playback;
    // The end loads the next entry paused: that is a stop, not a seamless change.
    if (!playback.autoAdvance && playback.repeatMode == 0) return std::nullopt;
    if (s.mediaKind != kMediaAudio || s.isLive || s.opening || s.openPending || s.playBusy) {
        return std::nullopt;
    }
    if (!ctx.playlist.hasCurrent() || IsUrlPath(ctx.playlist.current())) return std::nullopt;
    const NextEntryRules rules{playback.repeatMode, playback.shuffle};
    const std::optional<int> next = ChooseNextEntry(ctx.playlist, rules, player.random);
    if (!next) return std::nullopt;
    const std::string& path = ctx.playlist.entries[static_cast<std::size_t>(*next)];
    if (IsUrlPath(path) || IsVideoPath(path)) return std::nullopt;
    // An entry that resumes where it was left starts with a seek: not a continuation.
    const bool kept = ctx.hooks.keepsPosition && ctx.hooks.keepsPosition(path);
    if ((playback.rememberPosMinutes > 0 || kept) && ctx.database != nullptr &&
        LoadPosition(*ctx.database, path) > 0) {
        return std::nullopt;
    }
    return next;
}

void Switched(PlaylistPlayer& player, std::uint64_t generation) {
    PlayerContext& ctx = player.ctx;
    PlayerState& s = ctx.state;
    GaplessAhead& g = StateOf(player);
    if (g.generation != generation || g.stage != GaplessAhead::Stage::kQueued ||
        g.stream != s.playStream) {
        return;
    }
    // As the end of stream would: the old entry's position first, then the new entry.
    if (ctx.playlist.hasCurrent()) SavePlayerPosition(ctx, ctx.playlist.current());
    std::unique_ptr<TempoProcessor> old = ReplaceCurrentTempoProcessor(std::move(g.processor));
    if (old) old->releaseKeepingOutput();
    if (s.sourceStream != 0) engine::FreeStream(s.sourceStream);
    s.sourceStream = 0;
    TempoProcessor* processor = CurrentTempoProcessor();
    // Values changed while the entry waited apply from now on.
    processor->setTempo(ctx.settings.playback.tempo);
    processor->setPitch(ctx.settings.playback.pitch);
    ctx.playlist.currentIndex = g.index;
    PlayerAdoptContinuation(ctx, g.source, processor->kind() == kTempoSoundTouch);
    g.stage = GaplessAhead::Stage::kIdle;
    g.sync = 0;
    g.index = -1;
    g.source = 0;
    g.tried = 0;
    // Repeat of the same stream: a further entry may be queued behind it again.
    g.stream = 0;
    PlaylistAnnounceStarted(player);
    PlayerRefresh(ctx);
}

void Prepared(PlaylistPlayer& player, std::uint64_t generation, int index, engine::Handle source) {
    PlayerContext& ctx = player.ctx;
    GaplessAhead& g = StateOf(player);
    if (g.generation != generation || g.stage != GaplessAhead::Stage::kOpening ||
        g.stream != ctx.state.playStream || source == 0) {
        if (source != 0) engine::FreeStream(source);
        if (g.generation == generation) g.stage = GaplessAhead::Stage::kIdle;
        return;
    }
    g.cancel.reset();
    TempoProcessor* current = CurrentTempoProcessor();
    std::unique_ptr<TempoProcessor> processor =
        MakeTempoProcessor(current ? current->kind() : kTempoSoundTouch);
    engine::ChannelInfo info;
    const float rate = (engine::GetChannelInfo(source, &info) && info.sampleRate > 0)
                           ? static_cast<float>(info.sampleRate)
                           : 44100.0f;
    if (processor) {
        processor->setTempo(ctx.settings.playback.tempo);
        processor->setPitch(ctx.settings.playback.pitch);
    }
    if (!processor || processor->createContinuation(g.stream, source, rate) == 0) {
        // The end of stream plays it the usual way.
        if (processor) processor->releaseKeepingOutput();
        engine::FreeStream(source);
        g.stage = GaplessAhead::Stage::kIdle;
        return;
    }
    g.processor = std::move(processor);
    g.source = source;
    g.index = index;
    g.stage = GaplessAhead::Stage::kQueued;
    Dispatcher* dispatcher = ctx.dispatcher;
    PlaylistPlayer* owner = &player;
    // Posted from the engine's thread when the new entry's first sample is heard.
    g.sync = engine::SetSync(
        g.stream, engine::SyncKind::kNextStarted,
        [dispatcher, owner, generation] {
            dispatcher->post([owner, generation] { Switched(*owner, generation); });
        },
        true);
}

}  // namespace

void GaplessTick(PlaylistPlayer& player) {
    PlayerContext& ctx = player.ctx;
    PlayerState& s = ctx.state;
    GaplessAhead& g = StateOf(player);
    Reap(g);
    if (g.stage != GaplessAhead::Stage::kIdle && g.stream != s.playStream) Clear(g);
    if (g.stage == GaplessAhead::Stage::kQueued &&
        engine::IsActive(g.stream) == engine::ActiveState::kStopped) {
        // Stopped: it starts again from the beginning, and the next entry with it later.
        Clear(g);
        g.tried = 0;
        return;
    }
    if (g.stage != GaplessAhead::Stage::kIdle || s.playStream == 0 || g.tried == s.playStream ||
        ctx.dispatcher == nullptr ||
        engine::IsActive(s.playStream) != engine::ActiveState::kPlaying) {
        return;
    }
    TempoProcessor* processor = CurrentTempoProcessor();
    if (!processor || !processor->isActive()) return;
    const double length = processor->lengthSeconds();
    const double left = length - processor->positionSeconds();
    if (length <= 0 || left > kGaplessAheadSeconds) return;
    g.tried = s.playStream;
    const std::optional<int> next = SeamlessNext(player);
    if (!next) return;
    g.stage = GaplessAhead::Stage::kOpening;
    g.stream = s.playStream;
    g.cancel = engine::MakeCancelFlag();
    const std::uint64_t generation = ++g.generation;
    PlaylistPlayer* owner = &player;
    const int index = *next;
    PlayerPrepareSource(ctx, ctx.playlist.entries[static_cast<std::size_t>(index)], g.cancel,
                        [owner, generation, index](engine::Handle source) {
                            Prepared(*owner, generation, index, source);
                        });
}

void GaplessCancel(PlaylistPlayer& player) {
    if (!player.gapless) return;
    Clear(*player.gapless);
    player.gapless->tried = 0;
}

int GaplessQueuedIndex(const PlaylistPlayer& player) {
    if (!player.gapless || player.gapless->stage != GaplessAhead::Stage::kQueued) return -1;
    return player.gapless->index;
}

}  // namespace corvellum
