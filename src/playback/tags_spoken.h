// What is playing, in words: the window title text, the announcement at a track change, and
// the spoken (digit keys) and shown (Shift+digit) forms of the ten tag fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "playback/tag_set.h"

namespace corvellum {

enum class SampleFormat { Int8, Int16, Float };

struct ChannelFacts {
    int sampleRate = 0;
    int channels = 0;
    SampleFormat format = SampleFormat::Int16;
};

// The stream facts the texts need, gathered by the player from the engine.
struct PlaybackFacts {
    // A source or playing stream whose tags can be read.
    bool hasTagChannel = false;
    bool hasPlayStream = false;
    // The playing stream's format; empty when the engine cannot give it.
    std::optional<ChannelFacts> playInfo;
    // The tag channel's own format.
    std::optional<ChannelFacts> tagInfo;
    // Kbit/s the tag channel reports; 0 when it reports none.
    double tagBitrate = 0;
    bool processorActive = false;
    // Seconds of the source's own timeline; 0 or less when unknown (a live stream).
    double length = 0;
    // The current playlist entry, a path or a URL; empty when none.
    std::string entry;
};

enum class TagField {
    Title,
    Artist,
    Album,
    Year,
    Track,
    Genre,
    Comment,
    Bitrate,
    Duration,
    Filename
};

// The window title's text: the stream title, else "artist - title" from the tags with ID3v1
// filling gaps, else "No title"; "Nothing playing" without a tag channel.
std::string TitleText(const TagSet& tags, bool hasTagChannel);

// Spoken when a new entry starts: the stream title, else artist and title from the tags, else
// the entry's file name.
std::string TrackChangeText(const TagSet& tags, bool hasTagChannel, std::string_view entry);

// The sentence a digit key speaks for the field.
std::string SpokenTagField(TagField field, const TagSet& tags, const PlaybackFacts& facts);

// The text the tag window shows for the field.
std::string ShownTagField(TagField field, const TagSet& tags, const PlaybackFacts& facts);

// The tag window's caption: the field's name, in English whatever the interface language.
std::string_view TagFieldCaption(TagField field);

}  // namespace corvellum
