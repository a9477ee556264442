#include "playback/playback_release.h"

#include "audio/tempo_registry.h"
#include "playback/player_volume.h"

namespace corvellum {

void ReleasePlayback(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    if (s.playStream != 0) {
        if (s.endSync != 0) engine::RemoveSync(s.playStream, s.endSync);
        if (ctx.effects) ctx.effects->remove(s.playStream);
        engine::Stop(s.playStream);
        engine::FreeStream(s.playStream);
    }
    s.playStream = 0;
    s.endSync = 0;
    // The URL syncs sit on the source, which the SoundTouch processor may own by now.
    const engine::Handle source = s.sourceStream != 0 ? s.sourceStream : s.tagStream;
    if (source != 0) {
        if (s.metaSync != 0) engine::RemoveSync(source, s.metaSync);
        if (s.downloadSync != 0) engine::RemoveSync(source, s.downloadSync);
        for (std::uint32_t sync :
             {s.seekFailSync, s.reconnectSync, s.reconnectedSync, s.reconnectFailedSync}) {
            if (sync != 0) engine::RemoveSync(source, sync);
        }
    }
    s.metaSync = 0;
    s.downloadSync = 0;
    s.seekFailSync = s.reconnectSync = s.reconnectedSync = s.reconnectFailedSync = 0;
    s.waitStarted = {};
    s.bufferingSaid = false;
    if (s.sourceStream != 0) engine::FreeStream(s.sourceStream);
    s.sourceStream = 0;
    // A SoundTouch processor frees the source it took over only when released.
    DiscardTempoProcessor();
    s.tagStream = 0;
}

void AttachPlayerEffects(PlayerContext& ctx) {
    if (ctx.state.playStream == 0) return;
    if (ctx.effects) {
        ctx.effects->attach(ctx.state.playStream);
        // The chain's volume stage stands down under the legacy setting; the attribute rules.
        if (ctx.settings.advanced.legacyVolume) ApplyVolumeAttribute(ctx);
    } else {
        ApplyVolumeAttribute(ctx);
    }
}

}  // namespace corvellum
