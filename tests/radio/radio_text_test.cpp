/*
 * Checks two text helpers: UrlEncodeQuery, which percent-encodes reserved and non-ASCII bytes and
 * writes spaces as +, and ParseTuneInOutlines, which turns the audio outline elements of OPML text
 * into station rows.
 */
#include "radio/radio_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radio/station_search.h"

namespace corvellum {
namespace {

TEST(RadioText, UrlEncodeQueryKeepsOnlyUnreservedBytes) {
    // A literal + becomes %2B so it cannot be read back as a space, and é goes out as its two
    // UTF-8 bytes, %C3%A9.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"jazz", "jazz"},
        {"café del mar", "caf%C3%A9+del+mar"},
        {"a&b=c/d?e#f+g", "a%26b%3Dc%2Fd%3Fe%23f%2Bg"},
        {"Az09-._~", "Az09-._~"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},  // a character beyond the BMP, once
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncodeQuery(in), out) << in;
}

TEST(RadioText, TuneInOutlinesAreReadAsXml) {
    const std::string opml =
        "<opml><body><outline text=\"Category\" key=\"k\">\n"
        "  <outline type=\"audio\" text=\"R&amp;B &apos;n&apos; Caf&#233; &amp;amp;\" "
        "URL=\"http://t/1?a=1&amp;b=2\" subtext=\"sub\" bitrate=\"128 kbps\"/>\n"
        "  <outlines type=\"audio\" text=\"other element\" URL=\"http://t/x\"/>\n"
        "  <outline type='audio' text='x > y' url='http://t/lower-case-name'/>\n"
        "  <outline type=\"link\" text=\"More\" URL=\"http://t/more\"/>\n"
        "  <outline subtext=\"only\" type=\"audio\" URL=\"http://t/no-text\"/>\n"
        "  <outline type=\"audio\" text=\"Two\" URL=\"http://t/2\"/>\n"
        "</outline><outline type=\"audio\" text=\"cut";
    const std::vector<StationResult> rows = ParseTuneInOutlines(opml);
    // Only two rows come out: the outlines tag, the link entry, the entry without text and the
    // single-quoted entry whose address attribute is spelled url give none, and the cut-off
    // trailing outline is not read.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "R&B 'n' Caf\u00e9 &amp;");  // references decoded once
    EXPECT_EQ(rows[0].url, "http://t/1?a=1&b=2");
    EXPECT_EQ(rows[0].subtitle, "sub");
    EXPECT_EQ(rows[0].bitrate, 128);
    EXPECT_EQ(rows[1].name, "Two");  // read although the document breaks off after it
    EXPECT_TRUE(ParseTuneInOutlines("<html><body>502</body></html>").empty());
    EXPECT_TRUE(ParseTuneInOutlines("").empty());
}

}  // namespace
}  // namespace corvellum
