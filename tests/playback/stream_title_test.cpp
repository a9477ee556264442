/*
 * Tests MetadataValue, which pulls one key's quoted value from a metadata block such as
 * StreamTitle='...';. It also tests SplitStreamTitle, which splits a value into artist and title,
 * and StreamTitle, which reads TagSet::meta and joins those parts. The values come from a table of
 * cases, each run in a loop that streams the input on failure.
 */
#include "playback/stream_title.h"

#include <gtest/gtest.h>

#include <string>

namespace corvellum {
namespace {

TEST(MetadataValue, EightBitTitlesAreReadAsWindows1252UnlessValidUtf8) {
    // As with ID3v1 fields, bytes that are not valid UTF-8 are mapped as Windows-1252, and valid
    // UTF-8 is kept as it is.
    EXPECT_EQ(MetadataValue("StreamTitle='Beyonc\xE9 - D\xE9j\xE0 Vu';", "StreamTitle"),
              "Beyonc\xC3\xA9 - D\xC3\xA9j\xC3\xA0 Vu");
    EXPECT_EQ(MetadataValue("StreamTitle='Caf\xC3\xA9';", "StreamTitle"), "Caf\xC3\xA9");
}

TEST(MetadataValue, ReadsQuotedStreamTitle) {
    const struct {
        std::string block;
        // An inner quote as in "Guns N' Roses" stays in the value. The value ends at a closing
        // quote before ';' or at the end of the block, and a missing closing quote runs to the
        // end. Double quotes work the same way, and an absent key gives an empty value.
        std::string expected;
    } cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='http://x';", "Artist - Song"},
        {"StreamTitle='Guns N' Roses - Patience';", "Guns N' Roses - Patience"},
        {"StreamTitle='No terminator'", "No terminator"},
        {"StreamTitle='No quote at all", "No quote at all"},
        {"StreamTitle='';", ""},
        {"StreamTitle=\"Double\" rest", "Double"},
        {"StreamTitle=\"Open ended", "Open ended"},
        {"StreamUrl='x';", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MetadataValue(c.block, "StreamTitle"), c.expected) << c.block;
    }
}

TEST(SplitStreamTitle, AppliesTheThreeForms) {
    const struct {
        std::string value;
        std::string artist;
        // The split happens at the first " - " only. A quoted text="..." after the artist becomes
        // the title, and an unclosed one leaves the title empty. The title= and artist= forms may
        // come in either order.
        std::string title;
    } cases[] = {
        {"Artist - Song", "Artist", "Song"},
        {"A - B - C", "A", "B - C"},
        {"Just a title", "", "Just a title"},
        {"Artist - text=\"Song Name\" song_spot=\"M\" length=\"00:03:00\"", "Artist", "Song Name"},
        {"Artist - text=\"Unclosed", "Artist", ""},
        {"title=\"T\" artist=\"A\"", "A", "T"},
        {"artist=\"A\" title=\"T\"", "A", "T"},
        {"title=\"Only title\"", "", "Only title"},
        // Nothing found by the quoted forms: the plain " - " rule decides.
        {"X - title=\"Unclosed", "X", "title=\"Unclosed"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const StreamTitleParts parts = SplitStreamTitle(c.value);
        EXPECT_EQ(parts.artist, c.artist) << c.value;
        EXPECT_EQ(parts.title, c.title) << c.value;
    }
}

TEST(StreamTitle, JoinsSplitPartsOrFallsBackToValue) {
    // Artist and title are joined with " - ". A title alone is returned as is, and without a title
    // the unsplit value is kept.
    const struct {
        std::string meta;
        std::string expected;
    } cases[] = {
        {"StreamTitle='Artist - Song';", "Artist - Song"},
        {"StreamTitle='Artist - text=\"Song\" song_spot=\"T\"';", "Artist - Song"},
        {"StreamTitle='title=\"T\"';", "T"},
        // Only an artist found: the unsplit value is kept.
        {"StreamTitle='Artist - text=\"';", "Artist - text=\""},
        {"StreamTitle='';", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        TagSet tags;
        tags.meta = c.meta;
        EXPECT_EQ(StreamTitle(tags), c.expected) << c.meta;
    }
}

}  // namespace
}  // namespace corvellum
