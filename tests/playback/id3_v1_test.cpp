/*
 * Tests ParseId3v1 on 128-byte blocks built by Id3v1Block, and Id3v1GenreName over the genre
 * numbers. The cases cover the 1.1 layout with a track byte, the 1.0 layout with a 30-byte
 * comment, and fields that fill their width with no zero. They also cover 8-bit text turned into
 * UTF-8 and the refusal of input that is too short.
 */
#include "playback/id3_v1.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tag_bytes.h"

namespace corvellum {
namespace {

using test::Id3v1Block;

TEST(Id3v1, ReadsVersionOneOneFieldsAndTrack) {
    // A non-zero track makes the builder write the 1.1 layout: a 28-byte comment, a zero, then the
    // track. The title's trailing spaces survive parsing, since only a zero byte ends a field.
    const std::string block = Id3v1Block("Song   ", "Band", "Record", "1999", "Nice one", 7, 17);
    // 3 for "TAG", plus 30 + 30 + 30 + 4 + 30 for the fields, plus 1 for the genre, makes 128.
    ASSERT_EQ(block.size(), 128u);
    Id3v1Tag tag;
    ASSERT_TRUE(ParseId3v1(block, tag));
    EXPECT_EQ(tag.title, "Song   ");
    EXPECT_EQ(tag.artist, "Band");
    EXPECT_EQ(tag.album, "Record");
    EXPECT_EQ(tag.year, "1999");
    EXPECT_EQ(tag.comment, "Nice one");
    EXPECT_EQ(tag.track, 7);
    EXPECT_EQ(tag.genre, 17);
}

TEST(Id3v1, EightBitFieldsAreUtf8WhenValidElseWindows1252) {
    // Latin-1 bytes as old taggers wrote them, and one field already in UTF-8.
    const std::string block = Id3v1Block("Caf\xE9 \x96 D\xE9j\xE0 vu", "Bj\xC3\xB6rk", "\xC9t\xE9",
                                         "1999", "\x80 5", 1, 0);
    Id3v1Tag tag;
    ASSERT_TRUE(ParseId3v1(block, tag));
    EXPECT_EQ(tag.title, "Caf\xC3\xA9 \xE2\x80\x93 D\xC3\xA9j\xC3\xA0 vu");
    EXPECT_EQ(tag.artist, "Bj\xC3\xB6rk");
    EXPECT_EQ(tag.album, "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(tag.comment, "\xE2\x82\xAC 5");
}

TEST(Id3v1, VersionOneZeroKeepsThirtyByteCommentAndHasNoTrack) {
    // Byte 125 is part of the comment here, so byte 126 is no track number.
    const std::string comment(30, 'c');
    Id3v1Tag tag;
    ASSERT_TRUE(ParseId3v1(Id3v1Block("t", "a", "b", "2001", comment, 0, 0), tag));
    EXPECT_EQ(tag.comment, comment);
    EXPECT_EQ(tag.track, 0);
}

TEST(Id3v1, FieldWithoutZeroTakesFullWidthOnly) {
    const std::string title(30, 'T');
    Id3v1Tag tag;
    // With no zero inside its 30 bytes, the title must stop at its width and not run into the
    // artist. "20245" is cut to four bytes by Padded in the builder.
    ASSERT_TRUE(ParseId3v1(Id3v1Block(title, std::string(30, 'A'), "", "20245", "", 0, 0), tag));
    EXPECT_EQ(tag.title, title);
    EXPECT_EQ(tag.artist, std::string(30, 'A'));
    EXPECT_EQ(tag.year, "2024");
}

TEST(Id3v1, ShortBlockIsRefused) {
    const std::string block = Id3v1Block("t", "a", "b", "1999", "c", 3, 1).substr(0, 127);
    Id3v1Tag tag;
    // Presetting the title checks that a refused block clears the output tag and does not leave
    // old values behind.
    tag.title = "stale";
    EXPECT_FALSE(ParseId3v1(block, tag));
    EXPECT_TRUE(tag.title.empty());
    EXPECT_FALSE(ParseId3v1("", tag));
}

TEST(Id3v1Genre, NamesFollowTheStandardList) {
    const struct {
        int genre;
        const char* name;
    } cases[] = {
        {0, "Blues"},
        {7, "Hip-Hop"},
        {14, "R&B"},
        {29, "Jazz+Funk"},
        {40, "AlternRock"},
        {60, "Top 40"},
        {62, "Pop/Funk"},
        {67, "Psychadelic"},
        {78, "Rock & Roll"},
        {79, "Hard Rock"},
        {80, ""},
        {255, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Id3v1GenreName(c.genre), c.name) << c.genre;
    }
    std::set<std::string_view> names;
    // Genres 0 to 79 all have distinct, non-empty names, while 80 and above and negative numbers
    // give an empty name.
    for (int g = 0; g < 80; ++g) names.insert(Id3v1GenreName(g));
    EXPECT_EQ(names.size(), 80u);
    EXPECT_EQ(names.count(""), 0u);
}

}  // namespace
}  // namespace corvellum
