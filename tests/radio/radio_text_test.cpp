#include "radio/radio_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvellum {
namespace {

TEST(RadioText, UrlEncodeQueryKeepsOnlyUnreservedBytes) {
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

TEST(RadioText, OutlineTagsEndAtTheirOwnStartTag) {
    const std::string opml =
        "<body><outline text=\"Category\" key=\"k\">\n"
        "  <outline type=\"audio\" text=\"A &amp; B\" URL=\"http://t/1\" subtext=\"sub\"/>\n"
        "  <outlines x=\"1\"/><outline text='x > y' type='audio'/>\n"
        "</outline><outline text=\"cut";
    const std::vector<std::string_view> tags = ScanOutlineTags(opml);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0], "<outline text=\"Category\" key=\"k\">");
    EXPECT_EQ(XmlAttributeValue(tags[1], "text"), "A &amp; B");
    EXPECT_EQ(XmlAttributeValue(tags[1], "subtext"), "sub");
    EXPECT_EQ(XmlAttributeValue(tags[1], "URL"), "http://t/1");
    EXPECT_EQ(XmlAttributeValue(tags[1], "url"), "");
    EXPECT_EQ(XmlAttributeValue(tags[2], "text"), "x > y");
    // "text" is not found inside "subtext".
    EXPECT_EQ(XmlAttributeValue("<outline subtext=\"only\"/>", "text"), "");
}

TEST(RadioText, XmlEntitiesAreDecodedOnce) {
    EXPECT_EQ(RadioDecodeXmlEntities("R&amp;B &apos;n&apos; &quot;Soul&quot; &lt;&gt;"),
              "R&B 'n' \"Soul\" <>");
    EXPECT_EQ(RadioDecodeXmlEntities("&amp;amp;"), "&amp;");
    EXPECT_EQ(RadioDecodeXmlEntities("Caf&#233; &#xE9;"), "Café é");
    EXPECT_EQ(RadioDecodeXmlEntities("&#0; &#xD800; &bogus; & alone"),
              "\xEF\xBF\xBD \xEF\xBF\xBD &bogus; & alone");
}

}  // namespace
}  // namespace corvellum
