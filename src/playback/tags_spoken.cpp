/*
 * Turns a channel's tags and the player's stream facts into the texts spoken or shown for what is
 * playing. Field values come from TagValue first and fall back to the ID3v1 block, which ReadId3v1
 * parses again for each lookup. A stream title, when there is one, outranks the tags for the
 * title. SpokenTagField and ShownTagField answer Title, Bitrate, Duration and Filename from their
 * own helpers, then share FieldValue for the value and TextsOf for the label and the text used
 * when the field is empty.
 */
#include "playback/tags_spoken.h"

#include <cstddef>

#include "common/time_text.h"
#include "i18n/translate.h"
#include "playback/id3_v1.h"
#include "playback/stream_title.h"
#include "playback/tags_format.h"
#include "playback/tags_lookup.h"

namespace corvellum {

namespace {

// Parses tags.id3v1 only when the tag set carries one; otherwise the default tag comes back, with
// empty fields and its default track.
Id3v1Tag ReadId3v1(const TagSet& tags) {
    Id3v1Tag tag;
    if (tags.id3v1) ParseId3v1(*tags.id3v1, tag);
    return tag;
}

// The second name is tried only when the first gives an empty string, e.g. no DATE but YEAR "1999"
// gives "1999".
std::string FirstTag(const TagSet& tags, std::string_view first, std::string_view second) {
    std::string value = TagValue(tags, first);
    return value.empty() ? TagValue(tags, second) : value;
}

std::string Or(std::string value, std::string fallback) {
    return value.empty() ? fallback : value;
}

struct TitleAndArtist {
    std::string title;
    std::string artist;
};

// ID3v1 is parsed only when one of the two is missing, and each gap is filled on its own: a TITLE
// tag with no ARTIST keeps the tagged title and takes only the ID3v1 artist.
TitleAndArtist TaggedTitleAndArtist(const TagSet& tags) {
    TitleAndArtist found{TagValue(tags, "TITLE"), TagValue(tags, "ARTIST")};
    if (found.title.empty() || found.artist.empty()) {
        Id3v1Tag v1 = ReadId3v1(tags);
        // ID3v1 pads its fixed-width title with spaces.
        while (!v1.title.empty() && v1.title.back() == ' ') v1.title.pop_back();
        if (found.title.empty()) found.title = v1.title;
        if (found.artist.empty()) found.artist = v1.artist;
    }
    return found;
}

bool IsUrl(std::string_view entry) {
    for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
        if (entry.size() < scheme.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            char c = entry[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == scheme[i];
        }
        if (same) return true;
    }
    return false;
}

// Everything after the last forward or back slash: "C:\music\a.mp3" gives "a.mp3", a name with no
// separator comes back whole, and one ending in a slash gives "".
std::string FileName(std::string_view entry) {
    const std::size_t slash = entry.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? entry : entry.substr(slash + 1));
}

// The leading decimal number of a header value, as atoi reads it.
long long LeadingNumber(std::string_view text) {
    // Once n reaches one billion no further digits are added, which keeps the long long far from
    // overflow; " 128k" gives 128 and "abc" gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1'000'000'000) {
        n = n * 10 + (text[i++] - '0');
    }
    return negative ? -n : n;
}

// The channel's own bitrate wins; otherwise icy-br is looked for in the ICY headers, then the HTTP
// headers. E.g. icy-br "128" on a 44100 Hz two-channel stream gives "128 kbps, 44100 Hz, stereo";
// with no bitrate the sample format's bit depth takes its place.
std::string SpokenBitrate(const TagSet& tags, const PlaybackFacts& facts) {
    if (!facts.hasPlayStream) return TranslateUtf8("Nothing playing");
    if (!facts.playInfo) return TranslateUtf8("Cannot get info");
    long long bitrate = static_cast<long long>(facts.tagBitrate);
    if (bitrate <= 0) {
        std::string header = HeaderValue(tags.icy, "icy-br");
        if (header.empty()) header = HeaderValue(tags.http, "icy-br");
        bitrate = LeadingNumber(header);
    }
    const ChannelFacts& info = *facts.playInfo;
    const char* word = info.channels == 1   ? "mono"
                       : info.channels == 2 ? "stereo"
                                            : "multi-channel";
    const std::string channels = TranslateUtf8(word);
    if (bitrate > 0) {
        return FormatTranslated("%d kbps, %d Hz, %s",
                                {bitrate, static_cast<long long>(info.sampleRate), channels});
    }
    const long long bits = info.format == SampleFormat::Int8    ? 8
                           : info.format == SampleFormat::Float ? 32
                                                                : 16;
    return FormatTranslated("%d-bit, %d Hz, %s",
                            {bits, static_cast<long long>(info.sampleRate), channels});
}

// Reads the tag channel's format rather than the playing stream's and never consults headers; !(x
// > 0) also turns a NaN bitrate into "Unknown bitrate".
std::string ShownBitrate(const PlaybackFacts& facts) {
    if (!facts.tagInfo || !(facts.tagBitrate > 0)) return TranslateUtf8("Unknown bitrate");
    const ChannelFacts& info = *facts.tagInfo;
    const char* word = info.channels == 1   ? "Mono"
                       : info.channels == 2 ? "Stereo"
                                            : "Multi-channel";
    return FormatTranslated("%.0f kbps, %d Hz, %s",
                            {facts.tagBitrate, static_cast<long long>(info.sampleRate),
                             std::string_view(TranslateUtf8(word))});
}

bool HasLength(const PlaybackFacts& facts) {
    return facts.hasPlayStream && facts.processorActive && facts.length > 0;
}

// Without a positive length, a URL entry is called a live stream and anything else an unknown
// duration.
std::string SpokenDuration(const PlaybackFacts& facts) {
    if (!facts.hasPlayStream || !facts.processorActive) return TranslateUtf8("Nothing playing");
    if (!(facts.length > 0)) {
        return TranslateUtf8(IsUrl(facts.entry) ? "Live stream" : "Unknown duration");
    }
    // The fraction is dropped before splitting: 3725.9 s gives 1 hour, 2 minutes, 5 seconds; with
    // no hours the hours part is left out, and with no minutes as well only seconds are said.
    const long long total = static_cast<long long>(facts.length);
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long seconds = total % 60;
    if (hours > 0) {
        return FormatTranslated("Duration: %d hours, %d minutes, %d seconds",
                                {hours, minutes, seconds});
    }
    if (minutes > 0)
        return FormatTranslated("Duration: %d minutes, %d seconds", {minutes, seconds});
    return FormatTranslated("Duration: %d seconds", {seconds});
}

std::string Id3v1Track(const Id3v1Tag& tag) {
    return tag.track > 0 ? std::to_string(tag.track) : std::string();
}

// A tag field's value before any label is put in front of it.
std::string FieldValue(TagField field, const TagSet& tags) {
    // Each case tries the tag lookup, then ID3v1; Title, Bitrate, Duration and Filename reach the
    // default and give "", so both callers answer those before calling here.
    switch (field) {
        case TagField::Artist:
            return Or(TagValue(tags, "ARTIST"), ReadId3v1(tags).artist);
        case TagField::Album:
            return Or(TagValue(tags, "ALBUM"), ReadId3v1(tags).album);
        case TagField::Year:
            return Or(FirstTag(tags, "DATE", "YEAR"), ReadId3v1(tags).year);
        case TagField::Track:
            return Or(FirstTag(tags, "TRACKNUMBER", "TRACK"), Id3v1Track(ReadId3v1(tags)));
        case TagField::Genre:
            return Or(TagValue(tags, "GENRE"), std::string(Id3v1GenreName(ReadId3v1(tags).genre)));
        case TagField::Comment:
            return Or(FirstTag(tags, "COMMENT", "DESCRIPTION"), ReadId3v1(tags).comment);
        default:
            return {};
    }
}

struct FieldTexts {
    const char* label;
    const char* spokenEmpty;
    const char* shownEmpty;
};

// The spoken and shown empty texts differ only for Track; any field not listed, Comment included,
// gets the Comment texts.
FieldTexts TextsOf(TagField field) {
    switch (field) {
        case TagField::Artist:
            return {"Artist: ", "No artist", "No artist"};
        case TagField::Album:
            return {"Album: ", "No album", "No album"};
        case TagField::Year:
            return {"Year: ", "No year", "No year"};
        case TagField::Track:
            return {"Track: ", "No track number", "No track"};
        case TagField::Genre:
            return {"Genre: ", "No genre", "No genre"};
        default:
            return {"Comment: ", "No comment", "No comment"};
    }
}

}  // namespace

std::string TitleText(const TagSet& tags, bool hasTagChannel) {
    if (!hasTagChannel) return TranslateUtf8("Nothing playing");
    std::string streamTitle = StreamTitle(tags);
    if (!streamTitle.empty()) return streamTitle;
    const TitleAndArtist found = TaggedTitleAndArtist(tags);
    if (!found.title.empty() && !found.artist.empty()) return found.artist + " - " + found.title;
    if (!found.title.empty()) return found.title;
    if (!found.artist.empty()) return found.artist;
    return TranslateUtf8("No title");
}

// Unlike TitleText, an artist without a title is not used, and without a tag channel the entry's
// file name is still returned rather than "Nothing playing".
std::string TrackChangeText(const TagSet& tags, bool hasTagChannel, std::string_view entry) {
    if (hasTagChannel) {
        std::string streamTitle = StreamTitle(tags);
        if (!streamTitle.empty()) return streamTitle;
        const TitleAndArtist found = TaggedTitleAndArtist(tags);
        if (!found.title.empty() && !found.artist.empty()) {
            return found.artist + " - " + found.title;
        }
        if (!found.title.empty()) return found.title;
    }
    return FileName(entry);
}

// Every field needs a tag channel; for Filename, a URL is spoken whole after "URL: " while a path
// gives only its file name.
std::string SpokenTagField(TagField field, const TagSet& tags, const PlaybackFacts& facts) {
    if (!facts.hasTagChannel) return TranslateUtf8("Nothing playing");
    switch (field) {
        case TagField::Title:
            return TitleText(tags, true);
        case TagField::Bitrate:
            return SpokenBitrate(tags, facts);
        case TagField::Duration:
            return SpokenDuration(facts);
        case TagField::Filename:
            if (facts.entry.empty()) return TranslateUtf8("Nothing playing");
            if (IsUrl(facts.entry)) return TranslateUtf8("URL: ") + facts.entry;
            return TranslateUtf8("Filename: ") + FileName(facts.entry);
        default:
            break;
    }
    const FieldTexts texts = TextsOf(field);
    const std::string value = FieldValue(field, tags);
    if (!value.empty()) return TranslateUtf8(texts.label) + value;
    // Looked for only after the album tags and ID3v1 came up empty: the ICY headers first, then
    // the HTTP headers.
    if (field == TagField::Album) {
        // A radio station has no album; its name is the next best thing to say.
        std::string station = HeaderValue(tags.icy, "icy-name");
        if (station.empty()) station = HeaderValue(tags.http, "icy-name");
        if (!station.empty()) return TranslateUtf8("Station: ") + station;
    }
    return TranslateUtf8(texts.spokenEmpty);
}

std::string ShownTagField(TagField field, const TagSet& tags, const PlaybackFacts& facts) {
    if (!facts.hasTagChannel) return TranslateUtf8("Nothing playing");
    switch (field) {
        case TagField::Title:
            return TitleText(tags, true);
        case TagField::Bitrate:
            return ShownBitrate(facts);
        case TagField::Duration:
            return HasLength(facts) ? FormatTime(facts.length) : TranslateUtf8("Unknown duration");
        case TagField::Filename:
            // An empty entry gives "" here rather than "Nothing playing", because FileName of an
            // empty view is empty.
            return IsUrl(facts.entry) ? facts.entry : FileName(facts.entry);
        default:
            break;
    }
    return Or(FieldValue(field, tags), TranslateUtf8(TextsOf(field).shownEmpty));
}

std::string_view TagFieldCaption(TagField field) {
    switch (field) {
        case TagField::Title:
            return "Title";
        case TagField::Artist:
            return "Artist";
        case TagField::Album:
            return "Album";
        case TagField::Year:
            return "Year";
        case TagField::Track:
            return "Track";
        case TagField::Genre:
            return "Genre";
        case TagField::Comment:
            return "Comment";
        case TagField::Bitrate:
            return "Bitrate";
        case TagField::Duration:
            return "Duration";
        case TagField::Filename:
            return "Filename";
    }
    return {};
}

}  // namespace corvellum
