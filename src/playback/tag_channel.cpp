/*
 * Chooses the engine channel whose tags describe what plays, copies its tag blocks into a TagSet,
 * and gathers the stream facts the tag readers need. The player-facing functions below all take
 * the same path: TagChannel, then ReadTagSet, then a text builder from the tag readers. The spoken
 * ones then pass that text to PlayerAnnounce.
 */
#include "playback/tag_channel.h"

#include "audio/tempo_registry.h"
#include "playback/player_feedback.h"
#include "playback/stream_title.h"
#include "playback/tags_lookup.h"

namespace corvellum {

namespace {

// Nothing is returned when the engine reports no block of that kind, so a missing block stays
// apart from an empty one.
std::optional<std::string> Bytes(engine::Handle channel, engine::TagKind kind) {
    std::string bytes;
    if (!engine::GetTagBytes(channel, kind, &bytes)) return std::nullopt;
    return bytes;
}

std::vector<std::string> List(engine::Handle channel, engine::TagKind kind) {
    std::vector<std::string> items;
    // A failed read gives an empty list even if the engine filled some items.
    if (!engine::GetTagList(channel, kind, &items)) items.clear();
    return items;
}

std::optional<ChannelFacts> Facts(engine::Handle handle) {
    engine::ChannelInfo info;
    if (handle == 0 || !engine::GetChannelInfo(handle, &info)) return std::nullopt;
    ChannelFacts facts;
    facts.sampleRate = info.sampleRate;
    // The coded channel count is used when the engine reports one above zero; otherwise the output
    // channel count is used.
    facts.channels = info.codedChannels > 0 ? info.codedChannels : info.channels;
    // Float samples map to Float, 8-bit samples to Int8, and any other bit depth to Int16.
    facts.format = info.isFloat              ? SampleFormat::Float
                   : info.bitsPerSample == 8 ? SampleFormat::Int8
                                             : SampleFormat::Int16;
    return facts;
}

}  // namespace

engine::Handle TagChannel(const PlayerState& state) {
    if (state.sourceStream != 0) return state.sourceStream;
    // The tag stream is used only while a play stream exists; with neither a source nor a play
    // stream the result is 0.
    return state.playStream != 0 ? state.tagStream : 0;
}

TagSet ReadTagSet(engine::Handle channel) {
    TagSet tags;
    if (channel == 0) return tags;
    tags.id3v1 = Bytes(channel, engine::TagKind::kId3v1);
    tags.id3v2 = Bytes(channel, engine::TagKind::kId3v2);
    tags.vorbis = List(channel, engine::TagKind::kVorbis);
    tags.ape = List(channel, engine::TagKind::kApe);
    tags.mp4 = List(channel, engine::TagKind::kMp4);
    tags.wma = List(channel, engine::TagKind::kWma);
    tags.riffInfo = List(channel, engine::TagKind::kRiffInfo);
    tags.http = List(channel, engine::TagKind::kHttp);
    tags.icy = List(channel, engine::TagKind::kIcy);
    // A missing metadata block becomes an empty string, which StreamTitle turns into no title.
    tags.meta = Bytes(channel, engine::TagKind::kMeta).value_or(std::string());
    std::vector<engine::ChapterMark> marks;
    if (engine::GetChapterList(channel, &marks)) {
        for (auto& mark : marks)
            tags.containerChapters.push_back({mark.start, std::move(mark.title)});
    }
    return tags;
}

PlaybackFacts GatherPlaybackFacts(const PlayerContext& ctx) {
    const PlayerState& s = ctx.state;
    PlaybackFacts facts;
    const engine::Handle channel = TagChannel(s);
    facts.hasTagChannel = channel != 0;
    facts.hasPlayStream = s.playStream != 0;
    facts.playInfo = Facts(s.playStream);
    facts.tagInfo = Facts(channel);
    float bitrate = 0;
    // tagBitrate stays unset unless the engine gives the bitrate attribute.
    if (channel != 0 && engine::GetAttribute(channel, engine::Attribute::kBitrate, &bitrate)) {
        facts.tagBitrate = bitrate;
    }
    if (s.playStream != 0) {
        // Here a length comes only from an active tempo processor on the play stream; otherwise
        // facts.length keeps its default.
        if (TempoProcessor* processor = CurrentTempoProcessor();
            processor && processor->isActive()) {
            facts.processorActive = true;
            facts.length = processor->lengthSeconds();
        }
    }
    facts.entry = ctx.playlist.current();
    return facts;
}

std::string PlayerTitleText(const PlayerContext& ctx) {
    const engine::Handle channel = TagChannel(ctx.state);
    return TitleText(ReadTagSet(channel), channel != 0);
}

std::string PlayerWhereAmITitle(const PlayerContext& ctx) {
    const engine::Handle channel = TagChannel(ctx.state);
    const TagSet tags = ReadTagSet(channel);
    const std::string title = TitleText(tags, channel != 0);
    if (!ctx.state.isLive) return title;
    // The station name is read from the ICY headers first, then from the HTTP headers; without one
    // the plain title text is used.
    std::string station = HeaderValue(tags.icy, "icy-name");
    if (station.empty()) station = HeaderValue(tags.http, "icy-name");
    if (station.empty()) return title;
    const std::string song = StreamTitle(tags);
    return song.empty() ? station : station + " - " + song;
}

void AnnounceTrackChange(PlayerContext& ctx) {
    const AnnouncementGroupScope group(AnnouncementGroup::kTrackChanges);
    const engine::Handle channel = TagChannel(ctx.state);
    PlayerAnnounce(ctx, TrackChangeText(ReadTagSet(channel), channel != 0, ctx.playlist.current()));
}

void SpeakTagField(PlayerContext& ctx, TagField field) {
    PlayerAnnounce(
        ctx, SpokenTagField(field, ReadTagSet(TagChannel(ctx.state)), GatherPlaybackFacts(ctx)));
}

std::string ShownPlayerTagField(const PlayerContext& ctx, TagField field) {
    return ShownTagField(field, ReadTagSet(TagChannel(ctx.state)), GatherPlaybackFacts(ctx));
}

}  // namespace corvellum
