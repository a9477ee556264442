#include "playback/id3_v2.h"

#include <gtest/gtest.h>

#include <string>

#include "tag_bytes.h"

namespace corvellum {
namespace {

using test::Be32;
using test::Frame;
using test::kBomBe;
using test::kBomLe;
using test::Synchsafe;
using test::Tag;
using test::Text;
using test::Utf16Be;
using test::Utf16Le;

TEST(Id3v2Text, DecodesAllFourEncodingsInVersionsThreeAndFour) {
    const struct {
        const char* name;
        std::string data;
        std::string expected;
    } cases[] = {
        {"latin1", Text(0, "Caf\xE9"), "Caf\xC3\xA9"},
        {"latin1 trailing zeros", Text(0, std::string("Song\0\0", 6)), "Song"},
        {"utf16 bom le", Text(1, kBomLe + Utf16Le(u"Caf\u00E9 \u266A")),
         "Caf\xC3\xA9 \xE2\x99\xAA"},
        {"utf16 bom be", Text(1, kBomBe + Utf16Be(u"\u266A x")), "\xE2\x99\xAA x"},
        {"utf16 no bom is le", Text(1, Utf16Le(u"Plain")), "Plain"},
        {"utf16 be", Text(2, Utf16Be(u"\u00C9t\u00E9")), "\xC3\x89t\xC3\xA9"},
        {"utf16 ends at zero unit",
         Text(1, kBomLe + Utf16Le(u"One") + std::string(2, '\0') + Utf16Le(u"Two")), "One"},
        {"utf16 odd length", Text(2, Utf16Be(u"Ab") + "\x00"), "Ab"},
        {"utf16 surrogate pair", Text(1, kBomLe + Utf16Le(u"\U0001F3B5")), "\xF0\x9F\x8E\xB5"},
        {"utf8", Text(3, std::string("\xE2\x99\xAA ok\0", 7)), "\xE2\x99\xAA ok"},
        // 8-bit text: UTF-8 when it is valid UTF-8, else Windows-1252 (0x80..0x9F included).
        {"latin1 holding utf8", Text(0, "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        {"latin1 as cp1252", Text(0, "\x93Hi\x94 \x80"), "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x82\xAC"},
        {"utf8 holding cp1252", Text(3, "Caf\xE9"), "Caf\xC3\xA9"},
        {"unknown encoding", Text(4, "Song"), ""},
        {"encoding only", Text(1, ""), ""},
    };
    for (int version : {3, 4}) {
        for (const auto& c : cases) {
            const std::string tag = Tag(version, Frame(version, "TIT2", c.data));
            EXPECT_EQ(Id3v2FrameText(tag, "TIT2"), c.expected) << c.name << " v2." << version;
        }
    }
}

TEST(Id3v2Text, FindsFrameAfterLargeFrameWithVersionSizeRule) {
    // A 200-byte frame: its size reads 0x148 synchsafe in 2.4 and 0xC8 plain in 2.3, so only the
    // right rule lands on the next frame.
    const std::string big(200, 'x');
    for (int version : {3, 4}) {
        const std::string tag = Tag(version, Frame(version, "TXXX", Text(0, big)) +
                                                 Frame(version, "TPE1", Text(0, "Artist")));
        EXPECT_EQ(Id3v2FrameText(tag, "TPE1"), "Artist") << version;
    }
    // The same bytes read under the other rule miss the frame.
    std::string wrong = Tag(3, Frame(4, "TXXX", Text(0, big)) + Frame(4, "TPE1", Text(0, "A")));
    EXPECT_EQ(Id3v2FrameText(wrong, "TPE1"), "");
}

TEST(Id3v2Text, ReadsVersionTwoTwoThreeCharacterFrames) {
    const std::string tag = Tag(2, Frame(2, "TT2", Text(0, "Old")) +
                                       Frame(2, "TP1", Text(1, kBomLe + Utf16Le(u"Wide"))) +
                                       Frame(2, "COM", Text(0, std::string("eng\0Note", 8))));
    EXPECT_EQ(Id3v2FrameText(tag, "TIT2"), "Old");
    EXPECT_EQ(Id3v2FrameText(tag, "TPE1"), "Wide");
    EXPECT_EQ(Id3v2FrameText(tag, "COMM"), "Note");
    EXPECT_EQ(Id3v2FrameText(tag, "TDRC"), "");
}

TEST(Id3v2Text, SkipsExtendedHeader) {
    // Version 3 counts the extended header without its size field; version 4 with it.
    const std::string v3Ext = Be32(6) + std::string(6, '\0');
    const std::string v4Ext = Synchsafe(6) + std::string("\x01\x00", 2);
    EXPECT_EQ(Id3v2FrameText(Tag(3, v3Ext + Frame(3, "TIT2", Text(0, "T3")), 0x40), "TIT2"), "T3");
    EXPECT_EQ(Id3v2FrameText(Tag(4, v4Ext + Frame(4, "TIT2", Text(0, "T4")), 0x40), "TIT2"), "T4");
}

TEST(Id3v2Comment, SkipsLanguageAndDescription) {
    const struct {
        const char* name;
        std::string data;
        std::string expected;
    } cases[] = {
        {"eng, empty description", Text(0, std::string("eng\0Just the text", 17)), "Just the text"},
        {"description", Text(3, std::string("engabout\0Body\0", 14)), "Body"},
        {"utf16 description",
         Text(1, "eng" + kBomLe + Utf16Le(u"d\u0100") + std::string(2, '\0') + kBomLe +
                     Utf16Le(u"Wide body")),
         "Wide body"},
        // The terminator is a zero unit on a unit boundary, not the zero bytes around U+0100.
        {"utf16 be description",
         Text(2, "eng" + Utf16Be(u"\u0100") + std::string(2, '\0') + Utf16Be(u"BE")), "BE"},
        {"no terminator", Text(0, "engdescription only"), ""},
        {"too short", Text(0, "en"), ""},
    };
    for (const auto& c : cases) {
        const std::string tag = Tag(3, Frame(3, "COMM", c.data));
        EXPECT_EQ(Id3v2FrameText(tag, "COMM"), c.expected) << c.name;
    }
}

TEST(Id3v2Text, FirstMatchingFrameDecidesEvenWhenUnreadable) {
    const std::string tag =
        Tag(3, Frame(3, "TIT2", Text(4, "bad encoding")) + Frame(3, "TIT2", Text(0, "Second")));
    EXPECT_EQ(Id3v2FrameText(tag, "TIT2"), "");
}

TEST(Id3v2Text, BadTagsReadOnlyWhatTheRulesAllow) {
    const std::string title = Frame(3, "TIT2", Text(0, "Kept"));
    const std::string artist = Frame(3, "TPE1", Text(0, "Artist"));
    // The header claims more than there is: frames inside the bytes are still found.
    EXPECT_EQ(Id3v2FrameText(Tag(3, title, 0, 100000), "TIT2"), "Kept");
    // A frame whose size runs past the tag ends the walk.
    std::string overrun = Frame(3, "TALB", Text(0, "Album"));
    overrun.replace(4, 4, Be32(1000));
    EXPECT_EQ(Id3v2FrameText(Tag(3, overrun + title), "TIT2"), "");
    EXPECT_EQ(Id3v2FrameText(Tag(3, overrun), "TALB"), "");
    // A frame past the size the header claims is outside the tag.
    EXPECT_EQ(Id3v2FrameText(Tag(3, title + artist, 0, title.size()), "TPE1"), "");
    // Padding (zero id byte) and a zero-size frame end the walk.
    EXPECT_EQ(Id3v2FrameText(Tag(3, title + std::string(20, '\0') + artist), "TPE1"), "");
    EXPECT_EQ(Id3v2FrameText(Tag(3, Frame(3, "TALB", "") + artist), "TPE1"), "");
    // An extended header claiming more than the tag leaves no frames.
    EXPECT_EQ(Id3v2FrameText(Tag(3, Be32(0xFFFFFFFF) + title, 0x40), "TIT2"), "");
    EXPECT_EQ(Id3v2FrameText(Tag(4, Synchsafe(0x0FFFFFFF) + title, 0x40), "TIT2"), "");
    // Half a frame header at the end.
    EXPECT_EQ(Id3v2FrameText(Tag(3, title + "TPE"), "TPE1"), "");
    // Not a tag, or a truncated or unknown-version header.
    EXPECT_EQ(Id3v2FrameText("ID3", "TIT2"), "");
    EXPECT_EQ(Id3v2FrameText("XYZ" + Tag(3, title).substr(3), "TIT2"), "");
    std::string v5 = Tag(3, title);
    v5[3] = 5;
    EXPECT_EQ(Id3v2FrameText(v5, "TIT2"), "");
    EXPECT_EQ(Id3v2FrameText("", "TIT2"), "");
}

TEST(Id3v2Text, UnsynchronisedTagIsReadAsStored) {
    // The unsynchronisation flag is not undone; the frames are still walked safely.
    const std::string tag = Tag(3, Frame(3, "TIT2", Text(0, "Plain")), 0x80);
    EXPECT_EQ(Id3v2FrameText(tag, "TIT2"), "Plain");
    const std::string stuffed = Tag(4,
                                    Frame(4, "TIT2",
                                          Text(0, std::string("A\xFF\x00"
                                                              "B",
                                                              4))),
                                    0x80);
    EXPECT_EQ(Id3v2FrameText(stuffed, "TIT2"), "A\xC3\xBF");
}

TEST(Id3v2Walk, VisitsFramesInOrderUntilTold) {
    const std::string tag = Tag(4, Frame(4, "TIT2", Text(0, "a")) + Frame(4, "TPE1", Text(0, "b")) +
                                       Frame(4, "TALB", Text(0, "c")));
    std::string ids;
    EXPECT_TRUE(ForEachId3v2Frame(tag, [&](const Id3v2Frame& f) {
        ids += std::string(f.id) + ",";
        return f.id != "TPE1";
    }));
    EXPECT_EQ(ids, "TIT2,TPE1,");
    EXPECT_FALSE(ForEachId3v2Frame("not a tag at all", [](const Id3v2Frame&) { return true; }));
}

}  // namespace
}  // namespace corvellum
