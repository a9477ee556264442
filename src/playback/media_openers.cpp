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
#include "playback/station_link.h"
#include "playback/stream_metadata.h"
#include "playback/stream_title.h"
#include "playback/tag_channel.h"
#include "playback/video_handoff.h"
#include "settings/network_hosts.h"
#include "storage/database_positions.h"

namespace corvellum {

namespace {

// A playlist of two or more entries moves on to the next entry instead of stopping at a box.
bool ShowsOpenErrors(const PlayerContext& ctx) {
    return ctx.playlist.size() < 2;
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

// Within this much of its end a kept entry (a podcast episode) counts as heard and starts over.
constexpr double kHeardMargin = 60.0;

// A long file, or a kept entry, resumes where it was left. `path` is the entry the position is
// kept under (for a cached download, the link it came from).
void ResumeRememberedPosition(PlayerContext& ctx, const std::string& path) {
    const int minutes = ctx.settings.playback.rememberPosMinutes;
    const bool kept = ctx.hooks.keepsPosition && ctx.hooks.keepsPosition(path);
    if ((minutes <= 0 && !kept) || ctx.database == nullptr) return;
    TempoProcessor* processor = CurrentTempoProcessor();
    if (!processor || !processor->isActive()) return;
    const double length = processor->lengthSeconds();
    if (!kept && length < minutes * 60.0) return;
    const double position = LoadPosition(*ctx.database, path);
    if (kept && position >= length - kHeardMargin) return;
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

void DropUrlSource(PlayerContext& ctx, engine::Handle source) {
    PlayerState& s = ctx.state;
    for (std::uint32_t* sync : {&s.metaSync, &s.seekFailSync, &s.reconnectSync, &s.reconnectedSync,
                                &s.reconnectFailedSync}) {
        if (*sync != 0) engine::RemoveSync(source, *sync);
        *sync = 0;
    }
    DropSource(ctx, source);
}

// What the worker's half of an open hands back: a source ready to play, or why there is none.
struct PreparedMedia {
    engine::Handle source = 0;
    int error = engine::kErrorOk;  // the engine's error when source is 0
    // For a URL that failed: what its answer turned out to be.
    std::uint32_t httpStatus = 0;
    bool webPage = false;
    bool tooManyLinks = false;  // station lists that lead to lists, past kMaxStationLinks
};

// What the worker needs to know, copied on the window's thread: the worker never reads the
// context.
struct MediaRequest {
    std::string path;
    bool url = false;
    bool midiSinc = false;
    engine::Handle soundFont = 0;
};

// Station lists followed from the address the user gave: enough for a list that names a list,
// few enough that a loop of lists ends soon.
constexpr int kMaxStationLinks = 4;

// A URL the engine refused may be a station's PLS or M3U link: its first stream is what the
// user meant, and that may be a list again. Otherwise the answer tells a web page or an HTTP
// error from a dead server.
void TryStationLink(const std::string& url, const engine::CancelFlag& cancel,
                    PreparedMedia* result) {
    std::string at = url;
    for (int links = 0;; ++links) {
        if (result->error != engine::kErrorFileForm && result->error != engine::kErrorFileOpen)
            return;
        const UrlAnswer answer = FetchUrlAnswer(at, cancel.get());
        if (cancel && cancel->load()) return;
        if (answer.firstStream.empty() || answer.firstStream == at) {
            // A stream of a list that is missing keeps the engine's reason; one that is a page
            // is named as such.
            if (links == 0) result->httpStatus = answer.status;
            result->webPage = answer.webPage && (links == 0 || answer.status < 400);
            return;
        }
        if (links == kMaxStationLinks) {
            result->tooManyLinks = true;
            return;
        }
        result->source = engine::CreateUrlSourceAnyFormat(answer.firstStream, cancel);
        if (result->source != 0) return;
        result->error = engine::LastError();
        at = answer.firstStream;
    }
}

// The worker's half: reading the file or connecting, probing and the first decode.
PreparedMedia PrepareMedia(const MediaRequest& request, const engine::CancelFlag& cancel) {
    PreparedMedia result;
    if (request.url) {
        result.source = engine::CreateUrlSourceAnyFormat(request.path, cancel);
        if (result.source == 0) {
            result.error = engine::LastError();
            TryStationLink(request.path, cancel, &result);
        }
    } else if (IsMidiPath(request.path) && request.midiSinc) {
        result.source = engine::CreateMidiSource(request.path, engine::kSourceMidiSinc);
        if (result.source != 0 && request.soundFont != 0) {
            engine::SetSourceSoundFont(result.source, request.soundFont);
        }
    } else {
        result.source = engine::CreateFileSource(request.path, engine::kSourceDefault, cancel);
    }
    if (result.source == 0) result.error = engine::LastError();
    // Cancelled while it finished: the window will drop it anyway, so free it here.
    if (result.source != 0 && cancel && cancel->load()) {
        engine::FreeStream(result.source);
        result.source = 0;
        result.error = engine::kErrorCancelled;
    }
    return result;
}

// Starts the worker's half of an open; `finish` runs on the window's thread with its result
// unless a newer open or a cancel came first. The previous media is released at once, as
// before any open.
void StartOpen(PlayerContext& ctx, BackgroundTasks& tasks, MediaRequest request,
               std::function<void(PreparedMedia)> finish) {
    PlayerState& s = ctx.state;
    PlayerCancelOpen(ctx);
    s.opening = true;
    ReleasePlayback(ctx);
    const std::uint64_t generation = ++s.openGeneration;
    s.openPending = true;
    s.connectingSaid = false;
    s.openCancel = engine::MakeCancelFlag();
    PlayerContext* context = &ctx;
    tasks.run(
        [request = std::move(request), context, generation,
         finish = std::move(finish)](const CancelFlag& cancel) {
            const PreparedMedia result = PrepareMedia(request, cancel);
            return BackgroundTasks::Result{
                [context, generation, finish, result] {
                    PlayerState& st = context->state;
                    if (st.openGeneration != generation || !st.openPending) {
                        if (result.source != 0) engine::FreeStream(result.source);
                        return;
                    }
                    st.openPending = false;
                    st.openCancel.reset();
                    finish(result);
                },
                [result] {
                    if (result.source != 0) engine::FreeStream(result.source);
                }};
        },
        s.openCancel,
        [context, generation] {
            PlayerState& st = context->state;
            if (st.openGeneration == generation && st.openPending && !st.connectingSaid) {
                st.connectingSaid = true;
                PlayerAnnounce(*context, Translate("Connecting..."));
            }
        });
}

// `entry` is what positions are kept under; `quiet` leaves failures unshown (the caller has
// another way to play the entry).
bool FinishOpenFile(PlayerContext& ctx, const std::string& path, const std::string& entry,
                    bool quiet, PreparedMedia prepared) {
    PlayerState& s = ctx.state;
    const engine::Handle source = prepared.source;
    if (source == 0) {
        s.opening = false;
        if (!quiet && ShowsOpenErrors(ctx)) {
            PlayerShowOpenFailure(ctx, FileOpenErrorText(path, prepared.error),
                                  MessageIcon::kError);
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
        if (!quiet && ShowsOpenErrors(ctx)) {
            PlayerShowOpenFailure(ctx, Translate("Failed to create tempo stream."),
                                  MessageIcon::kError);
        }
        return false;
    }
    s.playStream = tempo.stream;
    if (tempo.kind == kTempoSoundTouch) s.sourceStream = 0;
    ApplyRate(ctx);
    AttachPlayerEffects(ctx);
    s.endSync = SetEndSync(ctx, s.playStream);
    ResumeRememberedPosition(ctx, entry);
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

bool FinishOpenUrl(PlayerContext& ctx, const std::string& url, bool silent,
                   PreparedMedia prepared) {
    PlayerState& s = ctx.state;
    const engine::Handle source = prepared.source;
    if (source == 0) {
        s.opening = false;
        if (!silent) {
            std::string text = UrlAnswerErrorText(url, prepared.httpStatus, prepared.webPage,
                                                  prepared.tooManyLinks);
            if (text.empty()) text = UrlOpenErrorText(url, prepared.error);
            PlayerShowOpenFailure(ctx, text, MessageIcon::kError);
        }
        return false;
    }
    TakeSourceFacts(s, source);
    s.sourceStream = source;
    s.metaSync = SetMetaSync(ctx, source);
    SetNetworkNoticeSyncs(ctx, source);
    // The song playing when the station was tuned in came before the sync and fires none.
    RecordSong(ctx, StreamTitle(ReadTagSet(source)));

    // Streams always go through SoundTouch, whatever TempoAlgorithm says.
    SelectTempoKind(kTempoSoundTouch);
    const std::int64_t bytes = engine::GetLengthBytes(source);
    s.isLive = bytes == -1 || bytes == 0;
    DiscardTempoProcessor();
    TempoProcessor* processor = CurrentTempoProcessor();
    if (!processor) {
        DropUrlSource(ctx, source);
        if (!silent) {
            PlayerShowOpenFailure(ctx, Translate("Failed to create tempo processor."),
                                  MessageIcon::kError);
        }
        return false;
    }
    // A live stream cannot be played faster than it arrives; pitch still applies.
    if (!s.isLive) processor->setTempo(ctx.settings.playback.tempo);
    processor->setPitch(ctx.settings.playback.pitch);
    s.playStream = processor->create(source, s.sourceRate);
    if (s.playStream == 0) {
        DropUrlSource(ctx, source);
        if (!silent) {
            PlayerShowOpenFailure(ctx, Translate("Failed to create tempo stream for URL."),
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

void StartOpenUrlWith(PlayerContext& ctx, BackgroundTasks& tasks, const std::string& url,
                      bool silent, OpenDone done) {
    if (!IsHttpUrl(url)) {
        // Shown even when silent: nothing else would tell the user why nothing plays.
        PlayerShowMessage(ctx, Translate("Only http:// and https:// URLs are supported."),
                          MessageIcon::kWarning);
        if (done) done(false);
        return;
    }
    const bool youTube =
        IsYouTubeLink(url, ServiceBaseUrl(ctx.settings.network, WebService::YouTubeWeb));
    if (youTube && ctx.hooks.openYouTube && ctx.hooks.openYouTube(url, done)) return;
    if (ctx.video && youTube && ctx.video->isAvailable()) {
        PlayerCancelOpen(ctx);
        const bool opened = HandOffVideoUrl(ctx, url);
        if (done) done(opened);
        return;
    }
    MediaRequest request;
    request.path = url;
    request.url = true;
    PlayerContext* context = &ctx;
    StartOpen(ctx, tasks, std::move(request),
              [context, url, silent, done = std::move(done)](PreparedMedia prepared) {
                  const bool opened = FinishOpenUrl(*context, url, silent, prepared);
                  if (done) done(opened);
              });
}

void StartOpenLocalFile(PlayerContext& ctx, BackgroundTasks& tasks, const std::string& path,
                        const std::string& entry, bool quiet, OpenDone done) {
    ctx.state.isLive = false;
    MediaRequest request;
    request.path = path;
    request.midiSinc = ctx.settings.midi.sincInterp;
    request.soundFont = ctx.state.soundFont;
    PlayerContext* context = &ctx;
    StartOpen(ctx, tasks, std::move(request),
              [context, path, entry, quiet, done = std::move(done)](PreparedMedia prepared) {
                  const bool opened = FinishOpenFile(*context, path, entry, quiet, prepared);
                  if (done) done(opened);
              });
}

void StartOpenFileWith(PlayerContext& ctx, BackgroundTasks& tasks, const std::string& path,
                       OpenDone done) {
    if (IsUrlPath(path)) {
        StartOpenUrlWith(ctx, tasks, path, false, std::move(done));
        return;
    }
    if (IsVideoPath(path)) {
        PlayerCancelOpen(ctx);
        bool opened = false;
        if (ctx.video && ctx.video->isAvailable()) {
            opened = HandOffVideoFile(ctx, path);
        } else {
            PlayerShowMessage(ctx,
                              VideoUnavailableText(path, ctx.video ? ctx.video->loadError() : ""),
                              MessageIcon::kWarning);
        }
        if (done) done(opened);
        return;
    }
    StartOpenLocalFile(ctx, tasks, path, path, false, std::move(done));
}

void StartOpenEntryWith(PlayerContext& ctx, BackgroundTasks& tasks, int index, OpenDone done) {
    if (index < 0 || index >= ctx.playlist.size()) {
        if (done) done(false);
        return;
    }
    ctx.playlist.currentIndex = index;
    StartOpenFileWith(ctx, tasks, ctx.playlist.entries[static_cast<std::size_t>(index)],
                      std::move(done));
}

// Runs every open to its end on the calling thread.
BackgroundTasks& InlineTasks() {
    static BackgroundTasks tasks(nullptr);
    return tasks;
}

BackgroundTasks& TasksOf(PlayerContext& ctx) {
    return ctx.opener ? *ctx.opener : InlineTasks();
}

}  // namespace

void PlayerStartOpenFile(PlayerContext& ctx, const std::string& path, OpenDone done) {
    StartOpenFileWith(ctx, TasksOf(ctx), path, std::move(done));
}

void PlayerStartOpenUrl(PlayerContext& ctx, const std::string& url, bool silent, OpenDone done) {
    StartOpenUrlWith(ctx, TasksOf(ctx), url, silent, std::move(done));
}

void PlayerStartOpenCachedFile(PlayerContext& ctx, const std::string& path,
                               const std::string& entry, OpenDone done) {
    StartOpenLocalFile(ctx, TasksOf(ctx), path, entry, true, std::move(done));
}

void PlayerStartOpenEntry(PlayerContext& ctx, int index, OpenDone done) {
    StartOpenEntryWith(ctx, TasksOf(ctx), index, std::move(done));
}

bool PlayerCancelOpen(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    if (!s.openPending) return false;
    if (s.openCancel) s.openCancel->store(true);
    s.openCancel.reset();
    s.openPending = false;
    ++s.openGeneration;
    s.opening = false;
    return true;
}

bool PlayerOpenPending(const PlayerContext& ctx) {
    return ctx.state.openPending;
}

bool PlayerOpenFile(PlayerContext& ctx, const std::string& path) {
    bool opened = false;
    StartOpenFileWith(ctx, InlineTasks(), path, [&opened](bool ok) { opened = ok; });
    return opened;
}

bool PlayerOpenUrl(PlayerContext& ctx, const std::string& url, bool silent) {
    bool opened = false;
    StartOpenUrlWith(ctx, InlineTasks(), url, silent, [&opened](bool ok) { opened = ok; });
    return opened;
}

bool PlayerOpenEntry(PlayerContext& ctx, int index) {
    bool opened = false;
    StartOpenEntryWith(ctx, InlineTasks(), index, [&opened](bool ok) { opened = ok; });
    return opened;
}

void PlayerPrepareSource(PlayerContext& ctx, const std::string& path, engine::CancelFlag cancel,
                         std::function<void(engine::Handle source)> done) {
    MediaRequest request;
    request.path = path;
    request.midiSinc = ctx.settings.midi.sincInterp;
    request.soundFont = ctx.state.soundFont;
    TasksOf(ctx).run(
        [request = std::move(request), done = std::move(done)](const CancelFlag& flag) {
            const PreparedMedia result = PrepareMedia(request, flag);
            const engine::Handle source = result.source;
            return BackgroundTasks::Result{[flag, source, done] {
                                               if (flag && flag->load()) {
                                                   if (source != 0) engine::FreeStream(source);
                                                   done(0);
                                                   return;
                                               }
                                               done(source);
                                           },
                                           [source] {
                                               if (source != 0) engine::FreeStream(source);
                                           }};
        },
        cancel);
}

void PlayerAdoptContinuation(PlayerContext& ctx, engine::Handle source, bool processorOwnsSource) {
    PlayerState& s = ctx.state;
    TakeSourceFacts(s, source);
    s.sourceStream = processorOwnsSource ? 0 : source;
    LoadPlayerChapters(ctx, s.tagStream);
}

}  // namespace corvellum
