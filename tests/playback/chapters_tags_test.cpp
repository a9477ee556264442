/*
 * Tests chapter lists read from tags: Vorbis comments of the CHAPTERnn and CHAPTERnnNAME form,
 * CHAP frames in ID3v2.3 and 2.4 tags built with the tag_bytes.h helpers, and ChaptersFromTags
 * choosing between the two. Each test builds a comment list or tag bytes, runs a reader and
 * compares starts in seconds and titles through ExpectChapters. The expected lists are sorted by
 * start time. A chapter without a usable title is named "Chapter N": by its number in Vorbis
 * comments, and by its place among the kept CHAP frames in ID3v2.
 */
#include "playback/chapters_tags.h"

#include <gtest/gtest.h>

#include <string>

#include "tag_bytes.h"

namespace corvellum {
namespace {

using test::Be32;
using test::Frame;
using test::kBomLe;
using test::Tag;
using test::Text;
using test::Utf16Be;
using test::Utf16Le;

// The size check is an ASSERT, so the loop never indexes past the end of actual. Starts are
// doubles in seconds, hence EXPECT_DOUBLE_EQ, and streaming i names the failing entry.
void ExpectChapters(const std::vector<Chapter>& actual, const std::vector<Chapter>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].start, expected[i].start) << i;
        EXPECT_EQ(actual[i].title, expected[i].title) << i;
    }
}

TEST(VorbisChapters, CollectsByNumberInAscendingOrder) {
    // Keys match without regard to case, as chapter02name and Chapter05Name show. A NAME value
    // keeps everything after the first '='. Entries with bad times (bogus, nan, -30), number 00,
    // no number, a TITLE suffix or an overlong number yield no chapter.
    const std::vector<std::string> comments = {
        "TITLE=Audiobook",
        "CHAPTER10=01:00:00.000",
        "CHAPTER02=00:01:30.500",
        "chapter02name=Second",
        "CHAPTER01=00:00:00.000",
        "CHAPTER01NAME=Opening = Part one",
        "CHAPTER03=bogus",
        "CHAPTER03NAME=Dropped, no time",
        "CHAPTER04=2:05.25",
        "CHAPTER05=400",
        "Chapter05Name=Seconds only",
        "CHAPTER06=nan",
        "CHAPTER07=-30",
        "CHAPTER00=00:00:05.000",
        "CHAPTERX=00:00:05.000",
        "CHAPTER08TITLE=wrong suffix",
        "CHAPTER99999999999999999999=00:00:09",
    };
    // Three time forms are accepted: 00:01:30.500 gives 90.5, 2:05.25 gives 2*60+5.25 = 125.25,
    // and a bare 400 gives 400. Order follows the numbers 01, 02, 04, 05 and 10, and 01:00:00.000
    // becomes 3600.
    ExpectChapters(ChaptersFromVorbis(comments), {
                                                     {0, "Opening = Part one"},
                                                     {90.5, "Second"},
                                                     {125.25, "Chapter 4"},
                                                     {400, "Seconds only"},
                                                     {3600, "Chapter 10"},
                                                 });
}

TEST(VorbisChapters, FirstChapterKeptWhateverItsTime) {
    // Chapter 1 is kept at 0 even with an unreadable time, while later chapters still need a valid
    // one.
    ExpectChapters(ChaptersFromVorbis({"CHAPTER001=garbage", "CHAPTER002=00:00:10"}),
                   {{0, "Chapter 1"}, {10, "Chapter 2"}});
    // CHAPTER1NAME and CHAPTER01 name the same chapter, so leading zeros do not matter, and a time
    // of inf still yields start 0.
    ExpectChapters(ChaptersFromVorbis({"CHAPTER1NAME=Named only", "CHAPTER01=inf"}),
                   {{0, "Named only"}});
    // A name with no time entry creates no chapter.
    EXPECT_TRUE(ChaptersFromVorbis({"CHAPTER2NAME=Without time"}).empty());
    EXPECT_TRUE(ChaptersFromVorbis({}).empty());
}

// The element id ends with its zero, the end time is start plus 1000 ms, and both byte offsets are
// 0xFFFFFFFF. The given sub-frames follow, so an expected start is startMs / 1000: for example
// 120500 gives 120.5.
std::string ChapFrame(int version, std::string_view elementId, std::uint32_t startMs,
                      std::string_view subFrames) {
    return Frame(version, "CHAP",
                 std::string(elementId) + '\0' + Be32(startMs) + Be32(startMs + 1000) +
                     Be32(0xFFFFFFFF) + Be32(0xFFFFFFFF) + std::string(subFrames));
}

TEST(Id3v2Chapters, ReadsChapFramesWithTitlesInEachEncoding) {
    for (int version : {3, 4}) {
        // A title longer than 127 bytes makes the 2.4 sub-frame size differ from a plain one.
        const std::string longTitle(150, 'L');
        // ch2 comes before ch1 in the tag to show that output is sorted by start. Each TIT2 uses a
        // different encoding byte from 0 to 3. For example, the 153-byte data of the long title is
        // stored as 00 00 01 19 synchsafe but 00 00 00 99 plain.
        const std::string frames =
            ChapFrame(version, "ch2", 60000,
                      Frame(version, "TIT2", Text(1, kBomLe + Utf16Le(u"Zw\u00F6lf")))) +
            ChapFrame(version, "ch1", 0, Frame(version, "TIT2", Text(0, "Caf\xE9"))) +
            ChapFrame(version, "ch3", 120500, Frame(version, "TIT2", Text(2, Utf16Be(u"Drei")))) +
            ChapFrame(version, "ch4", 150000,
                      Frame(version, "TIT2", Text(3, longTitle + std::string(2, '\0')))) +
            ChapFrame(version, "ch5", 180000, "") +
            Frame(version, "TIT2", Text(0, "Not a chapter"));
        // ch5 has no sub-frames and is the fifth CHAP, hence "Chapter 5". The top-level TIT2
        // outside any CHAP adds nothing.
        ExpectChapters(ChaptersFromId3v2(Tag(version, frames)), {
                                                                    {0, "Caf\xC3\xA9"},
                                                                    {60, "Zw\xC3\xB6lf"},
                                                                    {120.5, "Drei"},
                                                                    {150, longTitle},
                                                                    {180, "Chapter 5"},
                                                                });
    }
}

TEST(Id3v2Chapters, TitleComesFromFirstUsableTit2) {
    // TIT3 is ignored, the empty TIT2 is skipped, and "Later" loses to the first non-empty TIT2.
    const std::string subFrames =
        Frame(3, "TIT3", Text(0, "Subtitle")) + Frame(3, "TIT2", Text(0, "")) +
        Frame(3, "TIT2", Text(0, "Real")) + Frame(3, "TIT2", Text(0, "Later"));
    ExpectChapters(ChaptersFromId3v2(Tag(3, ChapFrame(3, "c", 5000, subFrames))), {{5, "Real"}});
    // An unknown encoding gives no title; the chapter is named by its place in the tag.
    const std::string frames = ChapFrame(3, "a", 9000, Frame(3, "TIT2", Text(7, "x"))) +
                               ChapFrame(3, "b", 1000, Frame(3, "TIT2", Text(0, "B")));
    // "a" is first in the tag, so it is Chapter 1 even though its 9 s start sorts it second.
    ExpectChapters(ChaptersFromId3v2(Tag(3, frames)), {{1, "B"}, {9, "Chapter 1"}});
}

TEST(Id3v2Chapters, DamagedFramesAreSkippedOrCutShort) {
    // Element id without its terminating zero: no chapter from that frame.
    const std::string unterminated = Frame(3, "CHAP", "abcdef");
    // Too short for the start time.
    const std::string noStart = Frame(3, "CHAP", std::string("id\0\0\0", 5));
    // Start time but no end time and offsets: a chapter without title.
    const std::string startOnly = Frame(3, "CHAP", std::string("id\0", 3) + Be32(2000));
    // A sub-frame running past the CHAP frame gives no title.
    std::string overrun = Frame(3, "TIT2", Text(0, "Cut"));
    // Bytes 4 to 7 of a 2.3 frame header hold the size, so the TIT2 now claims 500 bytes, far more
    // than the CHAP holds.
    overrun.replace(4, 4, Be32(500));
    const std::string badSub = ChapFrame(3, "x", 3000, overrun);
    // The first two frames are dropped, so startOnly becomes Chapter 1 and badSub Chapter 2:
    // numbering counts only the chapters that are kept.
    ExpectChapters(ChaptersFromId3v2(Tag(3, unterminated + noStart + startOnly + badSub)),
                   {{2, "Chapter 1"}, {3, "Chapter 2"}});
    // A CHAP frame running past the tag ends the walk.
    std::string pastTag = ChapFrame(3, "y", 1000, "");
    // The CHAP size now claims 100000 bytes, beyond the end of the tag.
    pastTag.replace(4, 4, Be32(100000));
    EXPECT_TRUE(ChaptersFromId3v2(Tag(3, pastTag)).empty());
    EXPECT_TRUE(ChaptersFromId3v2("not a tag").empty());
    EXPECT_TRUE(ChaptersFromId3v2("").empty());
}

// Vorbis chapters win when they yield any. Otherwise the ID3v2 chapters are used, and an empty
// TagSet gives none.
TEST(TagChapters, VorbisFirstThenId3v2) {
    TagSet tags;
    tags.id3v2 = Tag(4, ChapFrame(4, "c", 7000, Frame(4, "TIT2", Text(0, "From ID3"))));
    ExpectChapters(ChaptersFromTags(tags), {{7, "From ID3"}});
    tags.vorbis = {"CHAPTER01=00:00:00", "CHAPTER01NAME=From Vorbis"};
    ExpectChapters(ChaptersFromTags(tags), {{0, "From Vorbis"}});
    // Chapter comments that yield nothing leave the ID3v2 chapters in charge.
    tags.vorbis = {"CHAPTER02=garbage"};
    ExpectChapters(ChaptersFromTags(tags), {{7, "From ID3"}});
    EXPECT_TRUE(ChaptersFromTags(TagSet{}).empty());
}

}  // namespace
}  // namespace corvellum
