/*
 * Checks how tag values are looked up from the lists in a TagSet. KEY=value lists and "name:value"
 * header lists are matched by exact key without regard to case, and the first match wins. TagValue
 * tries the tag lists in a fixed order before the ID3v2 frames, and a radio stream takes its title
 * and artist from the stream metadata first.
 */
#include "playback/tags_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "tag_bytes.h"

namespace corvellum {
namespace {

using test::Frame;
using test::Tag;
using test::Text;

TEST(TagListValue, MatchesKeyWithoutCaseAndKeepsEqualsInValue) {
    // "novalue" has no '=' and is passed over. "TITLEX" fails because the whole key must match.
    // "title=a=b" wins over the later TITLE because it comes first, and only the first '=' splits
    // it.
    const std::vector<std::string> list = {"novalue", "TITLEX=wrong", "title=a=b", "TITLE=later"};
    EXPECT_EQ(TagListValue(list, "TITLE"), "a=b");
    EXPECT_EQ(TagListValue(list, "ARTIST"), "");
}

TEST(HeaderValue, FindsNameFollowedByColon) {
    const std::vector<std::string> headers = {
        "ICY 200 OK",      "icy-name-long:Wrong", "ICY-NAME:   Radio One\r\n",
        "icy-name:Second", "icy-br:128\r",        "icy-genre:"};
    // The value is read after the colon, with its leading spaces and the trailing CR/LF removed.
    // The later "icy-name:Second" loses to the first match.
    EXPECT_EQ(HeaderValue(headers, "icy-name"), "Radio One");
    EXPECT_EQ(HeaderValue(headers, "icy-br"), "128");
    EXPECT_EQ(HeaderValue(headers, "icy-genre"), "");
    EXPECT_EQ(HeaderValue(headers, "icy-url"), "");
    // A header with no colon gives no value even when the name matches.
    EXPECT_EQ(HeaderValue({"icy-name"}, "icy-name"), "");
}

TEST(TagValue, ListsComeInOrderBeforeId3v2) {
    TagSet tags;
    tags.id3v2 =
        Tag(3, Frame(3, "TIT2", Text(0, "From ID3")) + Frame(3, "TYER", Text(0, "1990")) +
                   Frame(3, "TDRC", Text(0, "2004-05")) + Frame(3, "TRCK", Text(0, "3/12")) +
                   Frame(3, "COMM", Text(0, std::string("eng\0Note", 8))));
    EXPECT_EQ(TagValue(tags, "TITLE"), "From ID3");
    EXPECT_EQ(TagValue(tags, "YEAR"), "1990");
    EXPECT_EQ(TagValue(tags, "DATE"), "2004-05");
    EXPECT_EQ(TagValue(tags, "TRACK"), "3/12");
    EXPECT_EQ(TagValue(tags, "TRACKNUMBER"), "3/12");
    // The COMM text starts with the three-letter language and a NUL, and the test expects both to
    // be skipped.
    EXPECT_EQ(TagValue(tags, "COMMENT"), "Note");
    // Names without an ID3v2 frame skip it.
    EXPECT_EQ(TagValue(tags, "DESCRIPTION"), "");

    // Each list assigned below takes over from the one before it. The lookup order, first to last,
    // is therefore vorbis, ape, mp4, wma, riffInfo, then ID3v2.
    tags.riffInfo = {"TITLE=Riff"};
    EXPECT_EQ(TagValue(tags, "TITLE"), "Riff");
    tags.wma = {"Title=Wma"};
    EXPECT_EQ(TagValue(tags, "TITLE"), "Wma");
    tags.mp4 = {"title=Mp4"};
    EXPECT_EQ(TagValue(tags, "TITLE"), "Mp4");
    tags.ape = {"Title=Ape"};
    EXPECT_EQ(TagValue(tags, "TITLE"), "Ape");
    // An empty vorbis value counts as absent, so the lookup goes on to the APE list.
    tags.vorbis = {"TITLE="};
    EXPECT_EQ(TagValue(tags, "TITLE"), "Ape");
    tags.vorbis = {"title=Vorbis"};
    EXPECT_EQ(TagValue(tags, "TITLE"), "Vorbis");
}

TEST(TagValue, RadioStreamUsesMetadataThenHeaders) {
    TagSet tags;
    tags.icy = {"ICY 200 OK", "icy-name:Station", "icy-genre:Jazz"};
    tags.meta = "StreamTitle='Miles Davis - So What';StreamUrl='';";
    // The StreamTitle is split at " - ": the part before it is the artist and the part after it is
    // the title. The genre still comes from the ICY header.
    EXPECT_EQ(TagValue(tags, "TITLE"), "So What");
    EXPECT_EQ(TagValue(tags, "ARTIST"), "Miles Davis");
    EXPECT_EQ(TagValue(tags, "GENRE"), "Jazz");
    EXPECT_EQ(TagValue(tags, "ALBUM"), "");

    // A title without an artist leaves the artist empty and the title from the metadata.
    tags.meta = "StreamTitle='Station jingle';";
    EXPECT_EQ(TagValue(tags, "TITLE"), "Station jingle");
    EXPECT_EQ(TagValue(tags, "ARTIST"), "");
    tags.meta.clear();
    EXPECT_EQ(TagValue(tags, "TITLE"), "Station");

    // Plain HTTP headers only name the station and genre.
    TagSet http;
    http.http = {"HTTP/1.1 200 OK", "icy-name: Web Radio", "icy-genre: Talk"};
    http.meta = "StreamTitle='A - B';";
    // With HTTP headers the StreamTitle is not used, so the title falls back to icy-name.
    EXPECT_EQ(TagValue(http, "TITLE"), "Web Radio");
    EXPECT_EQ(TagValue(http, "GENRE"), "Talk");
    EXPECT_EQ(TagValue(http, "ARTIST"), "");
}

}  // namespace
}  // namespace corvellum
