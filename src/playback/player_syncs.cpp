/*
 * Installs the engine syncs of the playing stream and its source. Each sync's engine callback only
 * posts its handler to the UI thread through the dispatcher. The handlers compare the context's
 * current handles with the one they were set for, because a sync can fire after a newer open has
 * replaced that stream. The returned sync ids go into PlayerState, where ReleasePlayback removes
 * them.
 */
#include "playback/player_syncs.h"

#include "i18n/translate.h"
#include "playback/player_chapters.h"
#include "playback/player_feedback.h"
#include "playback/stream_metadata.h"
#include "playback/tag_channel.h"

namespace corvellum {

namespace {

// The callback posts `handler` to the UI thread; without a dispatcher there is no one to tell.
template <typename Handler>
std::uint32_t SetPostingSync(PlayerContext& ctx, engine::Handle handle, engine::SyncKind kind,
                             bool oneTime, Handler handler) {
    // A 0 id means nothing was set; ReleasePlayback skips zero ids.
    if (handle == 0 || ctx.dispatcher == nullptr) return 0;
    Dispatcher* dispatcher = ctx.dispatcher;
    // The context is captured by pointer, so it has to outlive every sync and posted task that
    // refers to it.
    PlayerContext* context = &ctx;
    return engine::SetSync(
        handle, kind,
        [dispatcher, context, handler]() {
            // Runs on the engine's thread; posting keeps each handler on the UI thread that owns
            // PlayerState.
            dispatcher->post([context, handler] { handler(*context); });
        },
        oneTime);
}

}  // namespace

std::uint32_t SetEndSync(PlayerContext& ctx, engine::Handle playStream) {
    // The stream is captured so that PlayerEndOfStream can drop the end of a stream replaced
    // since.
    return SetPostingSync(ctx, playStream, engine::SyncKind::kEnd, false,
                          [playStream](PlayerContext& c) { PlayerEndOfStream(c, playStream); });
}

std::uint32_t SetMetaSync(PlayerContext& ctx, engine::Handle source) {
    return SetPostingSync(ctx, source, engine::SyncKind::kMeta, false,
                          [](PlayerContext& c) { PlayerStreamMetaChanged(c); });
}

std::uint32_t SetDownloadSync(PlayerContext& ctx, engine::Handle source) {
    // One-time, since a download finishes only once.
    return SetPostingSync(ctx, source, engine::SyncKind::kDownload, true,
                          [source](PlayerContext& c) {
                              // Chapters are loaded when the download ends only if the source is
                              // still the open one and no list is present yet; a list already
                              // loaded, whether from tags or supplied, is kept.
                              if (c.state.tagStream == source && c.state.chapters.empty()) {
                                  LoadPlayerChapters(c, source);
                              }
                          });
}

void SetNetworkNoticeSyncs(PlayerContext& ctx, engine::Handle source) {
    PlayerState& s = ctx.state;
    s.seekFailSync = SetPostingSync(ctx, source, engine::SyncKind::kSeekFailed, false,
                                    [source](PlayerContext& c) {
                                        // Each notice first checks that its source is still the
                                        // open one, so notices from an older open are dropped.
                                        if (c.state.tagStream != source) return;
                                        PlayerAnnounce(c, Translate("Cannot seek in this stream"));
                                        PlayerRefreshStatusBar(c);
                                    });
    s.reconnectSync = SetPostingSync(ctx, source, engine::SyncKind::kReconnecting, false,
                                     [source](PlayerContext& c) {
                                         if (c.state.tagStream != source) return;
                                         PlayerAnnounce(c, Translate("Reconnecting..."));
                                     });
    s.reconnectedSync = SetPostingSync(ctx, source, engine::SyncKind::kReconnected, false,
                                       [source](PlayerContext& c) {
                                           if (c.state.tagStream != source) return;
                                           const std::string title = PlayerTitleText(c);
                                           // The title is said only when there is one, but the
                                           // window is refreshed either way.
                                           if (!title.empty()) PlayerAnnounce(c, title);
                                           PlayerRefresh(c);
                                       });
    s.reconnectFailedSync = SetPostingSync(ctx, source, engine::SyncKind::kReconnectFailed, false,
                                           [source](PlayerContext& c) {
                                               if (c.state.tagStream != source) return;
                                               PlayerAnnounce(c, Translate("The stream has ended"));
                                           });
}

void PlayerEndOfStream(PlayerContext& ctx, engine::Handle stream) {
    // Posted before a newer open replaced the stream: that stream's end is old news.
    if (stream == 0 || ctx.state.playStream != stream) return;
    // Example: autoAdvance off with repeatMode 0 gives loadPaused true, so nextEntry(false) loads
    // the next entry paused; turning either setting on makes it start playing.
    const bool loadPaused =
        !ctx.settings.playback.autoAdvance && ctx.settings.playback.repeatMode == 0;
    if (ctx.hooks.nextEntry) ctx.hooks.nextEntry(!loadPaused);
}

}  // namespace corvellum
