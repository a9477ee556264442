// Engine syncs of the open media. The callbacks run on an engine thread and only post to the
// UI thread, where the handlers below run.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "playback/player_context.h"

namespace corvellum {

// End of the playing stream: posts PlayerEndOfStream for that stream.
std::uint32_t SetEndSync(PlayerContext& ctx, engine::Handle playStream);
// New in-stream metadata of a URL source: posts PlayerStreamMetaChanged.
std::uint32_t SetMetaSync(PlayerContext& ctx, engine::Handle source);
// A finite URL source fetched to its end (once): loads the chapters when none were found yet.
std::uint32_t SetDownloadSync(PlayerContext& ctx, engine::Handle source);

// The network source's own notices: a refused seek ("Cannot seek in this stream"), a lost
// connection being restored ("Reconnecting...", said once) and the stream playing again (its
// title is said again), and reconnecting given up ("The stream has ended"). Each is ignored once
// the source is no longer the open one.
void SetNetworkNoticeSyncs(PlayerContext& ctx, engine::Handle source);

// The hand-off to the playlist when `stream` has played to its end. A notice for a stream that
// has been replaced in the meantime is ignored. The next entry starts playing unless both
// AutoAdvance is off and RepeatMode is 0, in which case it is loaded paused.
void PlayerEndOfStream(PlayerContext& ctx, engine::Handle stream);

}  // namespace corvellum
