/*
 * Reacts to new in-stream metadata. It reads the stream title from the tag channel, stores it
 * through RecordSong, and speaks it in the stream-title group when the setting allows. Then it
 * refreshes the window title whenever that hook is set, even without a channel or title.
 */
#include "playback/stream_metadata.h"

#include "playback/player_feedback.h"
#include "playback/stream_title.h"
#include "playback/tag_channel.h"
#include "storage/database_history.h"

namespace corvellum {

void PlayerStreamMetaChanged(PlayerContext& ctx) {
    const engine::Handle channel = TagChannel(ctx.state);
    if (channel != 0) {
        const std::string title = StreamTitle(ReadTagSet(channel));
        if (!title.empty()) {
            RecordSong(ctx, title);
            const AnnouncementGroupScope group(AnnouncementGroup::kStreamTitles);
            if (ctx.settings.speech.trackChange) PlayerAnnounce(ctx, title);
        }
    }
    if (ctx.hooks.refreshTitle) ctx.hooks.refreshTitle();
}

void RecordSong(PlayerContext& ctx, std::string_view title) {
    if (ctx.database == nullptr || !ctx.database->isOpen() || title.empty()) return;
    AddSongHistory(*ctx.database, title);
}

}  // namespace corvellum
