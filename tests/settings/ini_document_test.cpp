/*
 * Exercises IniDocument's cycle of parse, lookup, edit and serialize on in-memory text. Parse
 * tolerates malformed input, and find and hasSection compare section and key names without case
 * and return the first match. The set, erase, eraseSection and replaceSection calls edit the
 * parsed lines so that serialize reproduces untouched text byte for byte. Several tests write with
 * set and read back with Parse to check that values and names survive the round trip.
 */
#include "settings/ini_document.h"

#include <gtest/gtest.h>

namespace corvellum {
namespace {

TEST(IniDocumentTest, ToleratesBomCrlfGarbageAndKeysBeforeAnySection) {
    std::string longValue(100000, 'x');
    IniDocument doc = IniDocument::Parse(
        "\xEF\xBB\xBF"
        "Orphan=1\r\n"
        "garbage line without equals\r\n"
        "[Playback]\r\n"
        "  Volume = 80  \r\n"
        "=novalue\r\n"
        "\x01\xFF\xFE junk\r\n"
        "Long=" +
        longValue +
        "\r\n"
        "[ Broken section\r\n"
        "Key=in broken\r\n");
    // Orphan comes before any section header, so no section holds it; the BOM, the garbage lines
    // and the empty key do not stop Volume from being read with its spaces trimmed.
    EXPECT_EQ(doc.find("Playback", "Orphan"), nullptr);
    ASSERT_NE(doc.find("Playback", "Volume"), nullptr);
    EXPECT_EQ(*doc.find("Playback", "Volume"), "80");
    EXPECT_EQ(doc.find("Playback", "Long")->size(), longValue.size());
    // A header without its closing bracket still opens a section, named by the text after the
    // bracket with the space trimmed.
    EXPECT_EQ(*doc.find("Broken section", "Key"), "in broken");
}

TEST(IniDocumentTest, NamesCompareWithoutCaseAndFirstMatchWins) {
    IniDocument doc = IniDocument::Parse(
        "[playback]\nVOLUME=1\nvolume=2\n[PLAYBACK]\nVolume=3\n[Préréglage]\nClé=é\n");
    EXPECT_EQ(*doc.find("Playback", "Volume"), "1");
    // Case folding covers non-ASCII letters too: the accented capitals match the lowercase names
    // written in the file.
    EXPECT_EQ(*doc.find("PRÉRÉGLAGE", "CLÉ"), "é");
    EXPECT_FALSE(doc.hasSection("Playbac"));
    EXPECT_EQ(doc.find("Playback", "Volum"), nullptr);
}

TEST(IniDocumentTest, StripsOnePairOfMatchingQuotes) {
    IniDocument doc =
        IniDocument::Parse("[S]\na=\"quoted\"\nb='single'\nc=\"open\nd=\"\"twice\"\"\n");
    EXPECT_EQ(*doc.find("S", "a"), "quoted");
    EXPECT_EQ(*doc.find("S", "b"), "single");
    // Quotes are removed only as one matching pair: an unmatched opening quote stays, and doubled
    // quotes lose just the outer pair.
    EXPECT_EQ(*doc.find("S", "c"), "\"open");
    EXPECT_EQ(*doc.find("S", "d"), "\"twice\"");
}

TEST(IniDocumentTest, RewriteKeepsUnknownLinesOrderAndLineEnds) {
    const std::string original =
        "; my notes\r\n[Unknown]\r\nZeta=1\r\nAlpha=2\r\n\r\n[Playback]\r\nVolume=50\r\n"
        "junk\r\n";
    IniDocument doc = IniDocument::Parse(original);
    // Unedited, serialize gives back the exact input, including the comment, the CRLF endings, the
    // blank line and the junk line.
    EXPECT_EQ(doc.serialize(), original);

    doc.set("playback", "VOLUME", "60");
    doc.set("Playback", "Shuffle", "1");
    doc.set("New", "Key", "v");
    // The changed value keeps the file's spelling of the key. The new key goes at the end of its
    // section, after the junk line. The new section is appended after a blank line, and all of
    // them use the document's CRLF endings.
    EXPECT_EQ(doc.serialize(),
              "; my notes\r\n[Unknown]\r\nZeta=1\r\nAlpha=2\r\n\r\n[Playback]\r\nVolume=60\r\n"
              "junk\r\nShuffle=1\r\n\r\n[New]\r\nKey=v\r\n");
}

TEST(IniDocumentTest, NewKeysGoBeforeTheBlankLineThatSeparatesSections) {
    IniDocument doc = IniDocument::Parse("[A]\nx=1\n\n[B]\ny=2\n");
    doc.set("A", "z", "3");
    EXPECT_EQ(doc.serialize(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n");
}

TEST(IniDocumentTest, ValuesThatWouldNotReadBackAreProtected) {
    struct Case {
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"  padded  ", "  padded  "},
        {"\"quoted\"", "\"quoted\""},
        {"'x'", "'x'"},
        {"line1\nline2\r", "line1 line2 "},  // one line per value
        {"a=b=c", "a=b=c"},
        {"", ""},
    };
    for (const Case& c : cases) {
        IniDocument doc;
        // A second key follows each value, so a value that broke onto a following line would show
        // up as a wrong or missing After.
        doc.set("S", "K", c.value);
        doc.set("S", "After", "1");
        IniDocument reread = IniDocument::Parse(doc.serialize());
        ASSERT_NE(reread.find("S", "K"), nullptr) << c.value;
        EXPECT_EQ(*reread.find("S", "K"), c.expected) << c.value;
        EXPECT_EQ(*reread.find("S", "After"), "1") << c.value;
    }
}

TEST(IniDocumentTest, NamesCannotInjectSectionsOrKeys) {
    IniDocument doc;
    // Each name carries a line break, a bracket or an equals sign that would open a new section or
    // split the key if it were written raw.
    doc.set("Preset_a]\n[General", "Language", "xx");
    doc.set("S", "[General]\nLanguage", "yy");
    doc.set("S", "k=v", "zz");
    IniDocument reread = IniDocument::Parse(doc.serialize());
    EXPECT_FALSE(reread.hasSection("General"));
    // The section name with its line break reads back whole, so serialize must write names in a
    // form that Parse restores.
    EXPECT_EQ(*reread.find("Preset_a]\n[General", "Language"), "xx");
    EXPECT_EQ(*reread.find("S", "k=v"), "zz");
    EXPECT_EQ(reread.find("S", "k"), nullptr);
}

TEST(IniDocumentTest, EraseRemovesDuplicatesAndSectionsGoWhole) {
    IniDocument doc = IniDocument::Parse("[S]\nk=1\nk=2\nother=3\n[T]\nx=1\n[t]\ny=2\n");
    doc.erase("s", "K");
    EXPECT_EQ(doc.find("S", "k"), nullptr);
    EXPECT_EQ(*doc.find("S", "other"), "3");
    doc.eraseSection("T");
    EXPECT_FALSE(doc.hasSection("T"));
    // Sections whose names differ only in case both go, so T and t are removed together.
    EXPECT_EQ(doc.serialize(), "[S]\nother=3\n");
}

TEST(IniDocumentTest, ReplaceSectionDropsEveryOldLine) {
    IniDocument doc = IniDocument::Parse("[R]\nFile0=a\njunk\nFile5=b\n\n[Next]\nk=1\n");
    doc.replaceSection("r", {{"File0", "new"}});
    // Every old line of R goes, the junk line included, while the blank line that separates R from
    // Next stays.
    EXPECT_EQ(doc.serialize(), "[R]\nFile0=new\n\n[Next]\nk=1\n");
    EXPECT_EQ(doc.sectionEntries("R").size(), 1u);
}

}  // namespace
}  // namespace corvellum
