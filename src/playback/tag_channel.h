// The channel whose tags describe what plays, read into a TagSet, and the texts built on it.
#pragma once

#include <string>

#include "engine/engine.h"
#include "playback/player_context.h"
#include "playback/tag_set.h"
#include "playback/tags_spoken.h"

namespace corvellum {

// The decoding source while the player holds it, else the source the playing stream reads
// (the stream of a tempo processor carries no tags of its own); 0 when nothing is open.
engine::Handle TagChannel(const PlayerState& state);

// Every tag block the engine exposes for the channel; empty for 0.
TagSet ReadTagSet(engine::Handle channel);

// The facts the spoken and shown tag fields need, from the engine and the processor.
PlaybackFacts GatherPlaybackFacts(const PlayerContext& ctx);

// The window title's text for what plays.
std::string PlayerTitleText(const PlayerContext& ctx);

// What where-am-I names: on a live station its name (the "icy-name" header) and the song as
// "station - song", the station alone before any song; otherwise the title text.
std::string PlayerWhereAmITitle(const PlayerContext& ctx);

// The announcement made when a new entry starts (the caller checks the TrackChange setting).
void AnnounceTrackChange(PlayerContext& ctx);

// The sentence a digit key speaks, and the text Shift+digit shows.
void SpeakTagField(PlayerContext& ctx, TagField field);
std::string ShownPlayerTagField(const PlayerContext& ctx, TagField field);

}  // namespace corvellum
