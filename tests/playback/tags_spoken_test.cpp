/*
 * Checks the spoken and shown text for each tag field, plus the title, track-change, bitrate,
 * duration and file name texts. Each call reads a TagSet for tag values and a PlaybackFacts for
 * stream, format and position state, and the answers change with what those hold. Spoken text
 * carries a caption such as "Artist: " and a longer wording for missing values. Shown text gives
 * the bare value.
 */
#include "playback/tags_spoken.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/translate.h"
#include "tag_bytes.h"

namespace corvellum {
namespace {

using test::Frame;
using test::Id3v1Block;
using test::Tag;
using test::Text;

// Builds facts for a 200-second local file playing as 44100 Hz stereo float on both the play and
// tag channels. Each test then changes only the fact it is about.
PlaybackFacts Playing(std::string entry = "/music/song.mp3") {
    PlaybackFacts facts;
    facts.hasTagChannel = true;
    facts.hasPlayStream = true;
    facts.processorActive = true;
    facts.playInfo = ChannelFacts{44100, 2, SampleFormat::Float};
    facts.tagInfo = ChannelFacts{44100, 2, SampleFormat::Float};
    facts.length = 200;
    facts.entry = std::move(entry);
    return facts;
}

TagSet RadioTags() {
    TagSet tags;
    tags.icy = {"ICY 200 OK", "icy-name:Jazz FM", "icy-genre:Jazz", "icy-br:96"};
    tags.meta = "StreamTitle='Nina Simone - Feeling Good';";
    return tags;
}

TEST(TagFields, Id3v1OnlyFileSpeaksEveryField) {
    TagSet tags;
    tags.id3v1 = Id3v1Block("Padded Title   ", "The Band  ", "The Album", "1987", "Fine", 4, 67);
    const PlaybackFacts facts = Playing();
    // The title joins the artist, kept with its padding, to the title with its trailing spaces
    // cut. The Artist field below also keeps the padding.
    EXPECT_EQ(SpokenTagField(TagField::Title, tags, facts), "The Band   - Padded Title");
    EXPECT_EQ(SpokenTagField(TagField::Artist, tags, facts), "Artist: The Band  ");
    EXPECT_EQ(SpokenTagField(TagField::Album, tags, facts), "Album: The Album");
    EXPECT_EQ(SpokenTagField(TagField::Year, tags, facts), "Year: 1987");
    EXPECT_EQ(SpokenTagField(TagField::Track, tags, facts), "Track: 4");
    EXPECT_EQ(SpokenTagField(TagField::Genre, tags, facts), "Genre: Psychadelic");
    EXPECT_EQ(SpokenTagField(TagField::Comment, tags, facts), "Comment: Fine");
    // The shown form drops the "Track: " and "Genre: " captions; the genre byte is turned into its
    // name in both forms.
    EXPECT_EQ(ShownTagField(TagField::Track, tags, facts), "4");
    EXPECT_EQ(ShownTagField(TagField::Genre, tags, facts), "Psychadelic");
}

TEST(TagFields, TagsComeBeforeId3v1) {
    TagSet tags;
    tags.vorbis = {"TRACKNUMBER=7", "DATE=2020", "DESCRIPTION=Liner notes", "GENRE=Folk"};
    tags.id3v1 = Id3v1Block("v1", "v1", "v1 album", "1900", "v1", 2, 0);
    const PlaybackFacts facts = Playing("/m/a.flac");
    EXPECT_EQ(SpokenTagField(TagField::Track, tags, facts), "Track: 7");
    EXPECT_EQ(SpokenTagField(TagField::Year, tags, facts), "Year: 2020");
    EXPECT_EQ(SpokenTagField(TagField::Comment, tags, facts), "Comment: Liner notes");
    EXPECT_EQ(SpokenTagField(TagField::Genre, tags, facts), "Genre: Folk");
    // The vorbis list has no album, so only that field falls back to the ID3v1 block.
    EXPECT_EQ(SpokenTagField(TagField::Album, tags, facts), "Album: v1 album");
    tags.vorbis.push_back("YEAR=1999");
    // This erases DATE (index 1), so the year can only come from the YEAR key pushed just before.
    tags.vorbis.erase(tags.vorbis.begin() + 1);
    EXPECT_EQ(ShownTagField(TagField::Year, tags, facts), "1999");
}

TEST(TagFields, EmptyFieldsSayWhatIsMissing) {
    const TagSet tags;
    const PlaybackFacts facts = Playing();
    const struct {
        TagField field;
        const char* spoken;
        const char* shown;
    } cases[] = {
        {TagField::Title, "No title", "No title"},
        {TagField::Artist, "No artist", "No artist"},
        {TagField::Album, "No album", "No album"},
        {TagField::Year, "No year", "No year"},
        {TagField::Track, "No track number", "No track"},
        {TagField::Genre, "No genre", "No genre"},
        {TagField::Comment, "No comment", "No comment"},
    };
    for (const auto& c : cases) {
        // Spoken and shown texts differ only for Track, which is spoken as "No track number" but
        // shown as "No track".
        EXPECT_EQ(SpokenTagField(c.field, tags, facts), c.spoken);
        EXPECT_EQ(ShownTagField(c.field, tags, facts), c.shown);
    }
    // An ID3v1 genre byte outside the list is no genre.
    TagSet unknownGenre;
    unknownGenre.id3v1 = Id3v1Block("", "", "", "", "", 0, 80);
    EXPECT_EQ(SpokenTagField(TagField::Genre, unknownGenre, facts), "No genre");
}

TEST(TagFields, NothingPlayingWithoutTagChannel) {
    TagSet tags = RadioTags();
    PlaybackFacts facts = Playing();
    facts.hasTagChannel = false;
    // Without a tag channel every field gives the same text, including the ones that come from
    // playback facts rather than tags.
    for (TagField field : {TagField::Title, TagField::Artist, TagField::Album, TagField::Year,
                           TagField::Track, TagField::Genre, TagField::Comment, TagField::Bitrate,
                           TagField::Duration, TagField::Filename}) {
        EXPECT_EQ(SpokenTagField(field, tags, facts), "Nothing playing");
        EXPECT_EQ(ShownTagField(field, tags, facts), "Nothing playing");
    }
    // Passing false to TitleText gives the same text as a missing tag channel gives for the
    // fields.
    EXPECT_EQ(TitleText(tags, false), "Nothing playing");
}

TEST(TagFields, RadioStreamSpeaksStreamTitleArtistAndStation) {
    const TagSet tags = RadioTags();
    const PlaybackFacts facts = Playing("http://radio.example/stream");
    // The title is the whole StreamTitle, artist included, not split as TagValue's TITLE is.
    EXPECT_EQ(SpokenTagField(TagField::Title, tags, facts), "Nina Simone - Feeling Good");
    EXPECT_EQ(SpokenTagField(TagField::Artist, tags, facts), "Artist: Nina Simone");
    EXPECT_EQ(SpokenTagField(TagField::Album, tags, facts), "Station: Jazz FM");
    // A station name stands in for the album only in the spoken form.
    EXPECT_EQ(ShownTagField(TagField::Album, tags, facts), "No album");
    EXPECT_EQ(SpokenTagField(TagField::Genre, tags, facts), "Genre: Jazz");
    // A URL entry is given whole under a "URL: " caption instead of being cut to its file name.
    EXPECT_EQ(SpokenTagField(TagField::Filename, tags, facts), "URL: http://radio.example/stream");
    EXPECT_EQ(ShownTagField(TagField::Filename, tags, facts), "http://radio.example/stream");

    TagSet http;
    http.http = {"HTTP/1.0 200 OK", "icy-name: Web Station"};
    EXPECT_EQ(SpokenTagField(TagField::Album, http, facts), "Station: Web Station");
}

TEST(TitleText, PrefersStreamTitleThenTagsThenId3v1) {
    TagSet tags;
    EXPECT_EQ(TitleText(tags, true), "No title");
    tags.id3v1 = Id3v1Block("Old Title   ", "Old Artist", "", "", "", 0, 0);
    EXPECT_EQ(TitleText(tags, true), "Old Artist - Old Title");
    tags.vorbis = {"TITLE=New Title"};
    // Each part is looked up on its own: the title comes from vorbis, while the artist still comes
    // from the ID3v1 block.
    EXPECT_EQ(TitleText(tags, true), "Old Artist - New Title");
    tags.id3v1.reset();
    EXPECT_EQ(TitleText(tags, true), "New Title");
    tags.vorbis = {"ARTIST=Only Artist"};
    EXPECT_EQ(TitleText(tags, true), "Only Artist");
    tags.meta = "StreamTitle='Live Now';";
    EXPECT_EQ(TitleText(tags, true), "Live Now");
}

TEST(TrackChangeText, FallsBackToFileName) {
    TagSet tags;
    EXPECT_EQ(TrackChangeText(tags, true, "/home/me/Music/track 01.ogg"), "track 01.ogg");
    EXPECT_EQ(TrackChangeText(tags, true, "C:\\Music\\win.mp3"), "win.mp3");
    // An artist alone is not announced.
    tags.vorbis = {"ARTIST=Someone"};
    // TitleText would say the artist alone here. The track-change text needs a title and otherwise
    // uses the entry's base name, split at '/' or '\'.
    EXPECT_EQ(TrackChangeText(tags, true, "/m/a.ogg"), "a.ogg");
    tags.vorbis.push_back("TITLE=Thing");
    EXPECT_EQ(TrackChangeText(tags, true, "/m/a.ogg"), "Someone - Thing");
    tags.vorbis = {"TITLE=Thing"};
    EXPECT_EQ(TrackChangeText(tags, true, "/m/a.ogg"), "Thing");
    EXPECT_EQ(TrackChangeText(RadioTags(), true, "http://x/y"), "Nina Simone - Feeling Good");
}

TEST(TagFields, SpokenBitrate) {
    const TagSet none;
    PlaybackFacts facts = Playing();
    facts.tagBitrate = 128.9;
    // A reported bitrate of 128.9 is spoken as 128, so the fraction is cut. The rate and channel
    // words come from the play channel.
    EXPECT_EQ(SpokenTagField(TagField::Bitrate, none, facts), "128 kbps, 44100 Hz, stereo");
    // Without a reported bitrate the ICY header, then the HTTP header, gives it.
    facts.tagBitrate = 0;
    EXPECT_EQ(SpokenTagField(TagField::Bitrate, RadioTags(), facts), "96 kbps, 44100 Hz, stereo");
    TagSet http;
    http.http = {"icy-br:64,64"};
    // Only the leading number of "64,64" is taken.
    EXPECT_EQ(SpokenTagField(TagField::Bitrate, http, facts), "64 kbps, 44100 Hz, stereo");

    const struct {
        ChannelFacts info;
        const char* expected;
    } formats[] = {
        {{48000, 1, SampleFormat::Float}, "32-bit, 48000 Hz, mono"},
        {{22050, 2, SampleFormat::Int8}, "8-bit, 22050 Hz, stereo"},
        {{44100, 6, SampleFormat::Int16}, "16-bit, 44100 Hz, multi-channel"},
    };
    // With no bitrate from the facts or the headers, the sample format's bit depth is spoken in
    // its place. One channel is spoken as mono, two as stereo, and more as multi-channel.
    for (const auto& f : formats) {
        facts.playInfo = f.info;
        EXPECT_EQ(SpokenTagField(TagField::Bitrate, none, facts), f.expected);
    }
    facts.playInfo.reset();
    // The checks run in this order: a missing play stream gives "Nothing playing", and a stream
    // with no format info gives "Cannot get info".
    EXPECT_EQ(SpokenTagField(TagField::Bitrate, none, facts), "Cannot get info");
    facts.hasPlayStream = false;
    EXPECT_EQ(SpokenTagField(TagField::Bitrate, none, facts), "Nothing playing");
}

TEST(TagFields, ShownBitrateUsesTagChannelOnly) {
    PlaybackFacts facts = Playing();
    facts.tagInfo = ChannelFacts{32000, 1, SampleFormat::Int16};
    facts.tagBitrate = 127.6;
    // The shown form rounds 127.6 up to 128, while the spoken form cuts the fraction. It reads
    // rate and channels from tagInfo and capitalises the channel word.
    EXPECT_EQ(ShownTagField(TagField::Bitrate, {}, facts), "128 kbps, 32000 Hz, Mono");
    facts.tagInfo->channels = 8;
    EXPECT_EQ(ShownTagField(TagField::Bitrate, {}, facts), "128 kbps, 32000 Hz, Multi-channel");
    facts.tagBitrate = 0;
    // The shown bitrate ignores the ICY header's 96, so a zero tag bitrate is always "Unknown
    // bitrate" here.
    EXPECT_EQ(ShownTagField(TagField::Bitrate, RadioTags(), facts), "Unknown bitrate");
}

TEST(TagFields, Duration) {
    const struct {
        double length;
        const char* entry;
        const char* spoken;
        const char* shown;
    } cases[] = {
        {3725.9, "/a.mp3", "Duration: 1 hours, 2 minutes, 5 seconds", "1:02:05"},
        {3600, "/a.mp3", "Duration: 1 hours, 0 minutes, 0 seconds", "1:00:00"},
        {125, "/a.mp3", "Duration: 2 minutes, 5 seconds", "2:05"},
        {59.5, "/a.mp3", "Duration: 59 seconds", "0:59"},
        {0, "HTTPS://radio/x", "Live stream", "Unknown duration"},
        {-1, "ftp://host/x", "Live stream", "Unknown duration"},
        {0, "/a.mp3", "Unknown duration", "Unknown duration"},
    };
    for (const auto& c : cases) {
        PlaybackFacts facts = Playing(c.entry);
        facts.length = c.length;
        EXPECT_EQ(SpokenTagField(TagField::Duration, {}, facts), c.spoken) << c.length;
        EXPECT_EQ(ShownTagField(TagField::Duration, {}, facts), c.shown) << c.length;
    }
    PlaybackFacts idle = Playing();
    idle.processorActive = false;
    EXPECT_EQ(SpokenTagField(TagField::Duration, {}, idle), "Nothing playing");
    // An inactive processor is "Nothing playing" when spoken but only "Unknown duration" when
    // shown.
    EXPECT_EQ(ShownTagField(TagField::Duration, {}, idle), "Unknown duration");
}

TEST(TagFields, Filename) {
    PlaybackFacts facts = Playing("/home/me/My Song.flac");
    EXPECT_EQ(SpokenTagField(TagField::Filename, {}, facts), "Filename: My Song.flac");
    EXPECT_EQ(ShownTagField(TagField::Filename, {}, facts), "My Song.flac");
    facts.entry.clear();
    EXPECT_EQ(SpokenTagField(TagField::Filename, {}, facts), "Nothing playing");
    // An empty entry is shown as an empty string rather than as a message.
    EXPECT_EQ(ShownTagField(TagField::Filename, {}, facts), "");
}

TEST(TagFields, CaptionsStayEnglishAndTextsFollowTheLanguage) {
    BuildStringTable();
    SetLanguage("fr");
    const PlaybackFacts facts = Playing();
    PlaybackFacts rated = facts;
    rated.tagBitrate = 192;
    const std::string noTitle = SpokenTagField(TagField::Title, {}, facts);
    const std::string bitrate = SpokenTagField(TagField::Bitrate, {}, rated);
    const std::string frenchNoTitle = TranslateUtf8("No title");
    const std::string_view caption = TagFieldCaption(TagField::Track);
    // The language is put back before any assertion runs, so a failure here cannot leave French
    // set for later tests.
    SetLanguage("en");
    EXPECT_EQ(noTitle, frenchNoTitle);
    EXPECT_NE(noTitle, "No title");
    // In French the bitrate text is expected to lose the English "kbps" but keep the number.
    EXPECT_EQ(bitrate.find("kbps"), std::string::npos) << bitrate;
    EXPECT_NE(bitrate.find("192"), std::string::npos) << bitrate;
    EXPECT_EQ(caption, "Track");
    EXPECT_EQ(TagFieldCaption(TagField::Filename), "Filename");
}

}  // namespace
}  // namespace corvellum
