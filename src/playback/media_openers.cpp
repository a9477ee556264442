#include "playback/media_openers.h"

#include <cmath>

#include "audio/tempo_registry.h"
#include "i18n/translate.h"
#include "playback/media_paths.h"
#include "playback/open_errors.h"
#include "playback/playback_release.h"
#include "playback/player_chapters.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/player_syncs.h"
#include "playback/video_handoff.h"
#include "storage/database_positions.h"

namespace corvellum {

namespace {

// A playlist of two or more entries moves on to the next entry instead of stopping at a box.
bool ShowsOpenErrors(const PlayerContext& ctx) {
    return ctx.playlist.size() < 2;
}

engine::Handle CreatePlayerFileSource(const PlayerContext& ctx, const std::string& path) {
    if (IsMidiPath(path) && ctx.settings.midi.sincInterp) {
        const engine::Handle source = engine::CreateMidiSource(path, engine::kSourceMidiSinc);
        if (source != 0 && ctx.state.soundFont != 0) {
            engine::SetSourceSoundFont(source, ctx.state.soundFont);
        }
        return source;
    }
    return engine::CreateFileSource(path, engine::kSourceDefault);
}

// Sample rate and bitrate of a fresh source, which also becomes the tag channel.
void TakeSourceFacts(PlayerState& s, engine::Handle source) {
    engine::ChannelInfo info;
    s.sourceRate = (engine::GetChannelInfo(source, &info) && info.sampleRate > 0)
                       ? static_cast<float>(info.sampleRate)
                       : 44100.0f;
    s.tagStream = source;
    float bitrate = 0;
    s.bitrate = engine::GetAttribute(source, engine::Attribute::kBitrate, &bitrate)
                    ? static_cast<int>(std::lround(bitrate))
                    : 0;
}

void ApplyRate(PlayerContext& ctx) {
    const float rate = ctx.settings.playback.rate;
    if (rate != 1.0f) {
        engine::SetAttribute(ctx.state.playStream, engine::Attribute::kFrequency,
                             rate * ctx.state.sourceRate);
    }
}

// A long file resumes where it was left.
void ResumeRememberedPosition(PlayerContext& ctx, const std::string& path) {
    const int minutes = ctx.settings.playback.rememberPosMinutes;
    if (minutes <= 0 || ctx.database == nullptr) return;
    TempoProcessor* processor = CurrentTempoProcessor();
    if (!processor || !processor->isActive()) return;
    const double length = processor->lengthSeconds();
    if (length < minutes * 60.0) return;
    const double position = LoadPosition(*ctx.database, path);
    if (position > 0 && position < length) SetPlayPosition(ctx, position);
}

// Frees a source nobody took over, after a failure.
void DropSource(PlayerContext& ctx, engine::Handle source) {
    engine::FreeStream(source);
    DiscardTempoProcessor();
    ctx.state.sourceStream = 0;
    ctx.state.tagStream = 0;
    ctx.state.opening = false;
}

}  // namespace

bool PlayerOpenFile(PlayerContext& ctx, const std::string& path) {
    if (IsUrlPath(path)) return PlayerOpenUrl(ctx, path, false);
    if (IsVideoPath(path)) {
        if (ctx.video && ctx.video->isAvailable()) return HandOffVideoFile(ctx, path);
        PlayerShowMessage(ctx, VideoUnavailableText(path, ctx.video ? ctx.video->loadError() : ""),
                          MessageIcon::kWarning);
        return false;
    }
    PlayerState& s = ctx.state;
    s.opening = true;
    s.isLive = false;
    ReleasePlayback(ctx);

    const engine::Handle source = CreatePlayerFileSource(ctx, path);
    if (source == 0) {
        const int error = engine::LastError();
        s.opening = false;
        if (ShowsOpenErrors(ctx)) {
            PlayerShowMessage(ctx, FileOpenErrorText(path, error), MessageIcon::kError);
        }
        return false;
    }
    TakeSourceFacts(s, source);
    s.sourceStream = source;

    const PlaybackSection& playback = ctx.settings.playback;
    const TempoStream tempo = OpenTempoStream(
        source, s.sourceRate, ctx.settings.advanced.tempoAlgorithm, playback.tempo, playback.pitch);
    if (tempo.stream == 0) {
        DropSource(ctx, source);
        if (ShowsOpenErrors(ctx)) {
            PlayerShowMessage(ctx, Translate("Failed to create tempo stream."),
                              MessageIcon::kError);
        }
        return false;
    }
    s.playStream = tempo.stream;
    if (tempo.kind == kTempoSoundTouch) s.sourceStream = 0;
    ApplyRate(ctx);
    AttachPlayerEffects(ctx);
    s.endSync = SetEndSync(ctx, s.playStream);
    ResumeRememberedPosition(ctx, path);
    engine::Play(s.playStream);
    LoadPlayerChapters(ctx, s.tagStream);

    const bool wasVideo = s.videoActive || s.mediaKind == kMediaVideo;
    s.mediaKind = kMediaAudio;
    s.videoActive = false;
    if (wasVideo && ctx.hooks.showVideoLayout) ctx.hooks.showVideoLayout(false);
    s.opening = false;
    PlayerRefresh(ctx);
    return true;
}

bool PlayerOpenUrl(PlayerContext& ctx, const std::string& url, bool silent) {
    if (!IsHttpUrl(url)) {
        // Shown even when silent: nothing else would tell the user why nothing plays.
        PlayerShowMessage(ctx, Translate("Only http:// and https:// URLs are supported."),
                          MessageIcon::kWarning);
        return false;
    }
    if (ctx.video && IsYouTubeLink(url) && ctx.video->isAvailable()) {
        return HandOffVideoUrl(ctx, url);
    }
    PlayerState& s = ctx.state;
    s.opening = true;
    ReleasePlayback(ctx);

    const engine::Handle source = engine::CreateUrlSourceAnyFormat(url);
    if (source == 0) {
        const int error = engine::LastError();
        s.opening = false;
        if (!silent) PlayerShowMessage(ctx, UrlOpenErrorText(url, error), MessageIcon::kError);
        return false;
    }
    TakeSourceFacts(s, source);
    s.sourceStream = source;
    s.metaSync = SetMetaSync(ctx, source);

    // Streams always go through SoundTouch, whatever TempoAlgorithm says.
    SelectTempoKind(kTempoSoundTouch);
    const std::int64_t bytes = engine::GetLengthBytes(source);
    s.isLive = bytes == -1 || bytes == 0;
    DiscardTempoProcessor();
    TempoProcessor* processor = CurrentTempoProcessor();
    if (!processor) {
        engine::RemoveSync(source, s.metaSync);
        s.metaSync = 0;
        DropSource(ctx, source);
        if (!silent) {
            PlayerShowMessage(ctx, Translate("Failed to create tempo processor."),
                              MessageIcon::kError);
        }
        return false;
    }
    // A live stream cannot be played faster than it arrives; pitch still applies.
    if (!s.isLive) processor->setTempo(ctx.settings.playback.tempo);
    processor->setPitch(ctx.settings.playback.pitch);
    s.playStream = processor->create(source, s.sourceRate);
    if (s.playStream == 0) {
        engine::RemoveSync(source, s.metaSync);
        s.metaSync = 0;
        DropSource(ctx, source);
        if (!silent) {
            PlayerShowMessage(ctx, Translate("Failed to create tempo stream for URL."),
                              MessageIcon::kError);
        }
        return false;
    }
    if (processor->kind() == kTempoSoundTouch) s.sourceStream = 0;
    if (!s.isLive) ApplyRate(ctx);
    engine::SetAttribute(s.playStream, engine::Attribute::kBuffer, 1.0f);
    AttachPlayerEffects(ctx);
    s.endSync = SetEndSync(ctx, s.playStream);
    if (!s.isLive) {
        LoadPlayerChapters(ctx, s.tagStream);
        s.downloadSync = SetDownloadSync(ctx, s.tagStream);
    }
    engine::Play(s.playStream);
    s.mediaKind = kMediaAudio;
    s.opening = false;
    PlayerRefresh(ctx);
    return true;
}

bool PlayerOpenEntry(PlayerContext& ctx, int index) {
    if (index < 0 || index >= ctx.playlist.size()) return false;
    ctx.playlist.currentIndex = index;
    return PlayerOpenFile(ctx, ctx.playlist.entries[static_cast<std::size_t>(index)]);
}

}  // namespace corvellum
