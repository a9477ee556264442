// Turning a path or a URL into something that plays. Opening has two halves: the slow one
// (reading the file or connecting, probing, the first decode) runs on the context's open
// executor, the rest on the window's thread when the result comes back. A newer open, Stop or
// Escape supersedes a pending one: its result is dropped, never applied.
#pragma once

#include <functional>
#include <string>

#include "playback/player_context.h"

namespace corvellum {

// Runs on the window's thread with the outcome of an open: true when something now plays.
// Never runs for an open that was superseded or cancelled.
using OpenDone = std::function<void(bool opened)>;

// A local file (URLs are handed to the URL opener, video files to the video engine). Failures
// are shown in a box only while the playlist holds fewer than two entries; a longer playlist
// moves on silently.
void PlayerStartOpenFile(PlayerContext& ctx, const std::string& path, OpenDone done);

// An http(s) stream or a YouTube link. With silent, connection failures are not shown.
void PlayerStartOpenUrl(PlayerContext& ctx, const std::string& url, bool silent, OpenDone done);

// A local file that stands in for `entry` (the cached audio of a link): remembered positions are
// the entry's, and a failure shows nothing, since the caller has another way to play the entry.
void PlayerStartOpenCachedFile(PlayerContext& ctx, const std::string& path,
                               const std::string& entry, OpenDone done);

// Makes entry `index` of the playlist current and opens it; done(false) at once for an index
// outside the list.
void PlayerStartOpenEntry(PlayerContext& ctx, int index, OpenDone done);

// Abandons the pending open, if any (its result is dropped). True when there was one.
bool PlayerCancelOpen(PlayerContext& ctx);

// An open has been started and its result has not come back yet.
bool PlayerOpenPending(const PlayerContext& ctx);

// The same opens run to their end on the calling thread, whatever executor the context has;
// true when something now plays.
bool PlayerOpenFile(PlayerContext& ctx, const std::string& path);
bool PlayerOpenUrl(PlayerContext& ctx, const std::string& url, bool silent);
bool PlayerOpenEntry(PlayerContext& ctx, int index);

// Gapless: opens the source of a local file on the open executor while the current media goes
// on playing. `done` runs on the window's thread with the source, or 0 when it cannot be
// opened or `cancel` was set; the source is then the caller's.
void PlayerPrepareSource(PlayerContext& ctx, const std::string& path, engine::CancelFlag cancel,
                         std::function<void(engine::Handle source)> done);
// The playing stream went on with `source`: it becomes the current media's source and tag
// channel (sample rate, bitrate, chapters). A SoundTouch processor owns its source.
void PlayerAdoptContinuation(PlayerContext& ctx, engine::Handle source, bool processorOwnsSource);

}  // namespace corvellum
