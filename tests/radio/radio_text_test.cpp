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

TEST(RadioText, JsonStringEscapesAreDecoded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(say \"hi\")", "say \"hi\""},
        {R"(http:\/\/host\/a)", "http://host/a"},
        {R"(Caf\u00e9 \u00E9)", "Café é"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {R"(\ud83d alone)", "\xEF\xBF\xBD alone"},
        {R"(\ude00)", "\xEF\xBF\xBD"},
        {R"(nul\u0000)", "nul\xEF\xBF\xBD"},
        {R"(tab\tline\nback\\)", "tab\tline\nback\\"},
        {R"(bad\u12g4)",
         "bad\xEF\xBF\xBD"
         "12g4"},
        {"ends\\", "ends\xEF\xBF\xBD"},
        // A bad escape before a multi-byte character leaves the character whole.
        {"\\\xC3\xA9t\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9t\xC3\xA9"},
        {"\\\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        // Bytes that are not UTF-8 never come out as they are.
        {"a\xFF\xC3", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeJsonString(in), out) << in;
}

TEST(RadioText, JsonValuesAreReadAtTheirKey) {
    // A backslash before the closing quote is itself escaped: the value ends there.
    EXPECT_EQ(RadioJsonString(R"({"name":"C:\\","url":"u"})", "name"), "C:\\");
    EXPECT_EQ(RadioJsonString(R"({"name":"C:\\","url":"u"})", "url"), "u");
    EXPECT_EQ(RadioJsonString(R"({"name":"a \"quoted\" word"})", "name"), "a \"quoted\" word");
    // The key's text inside another value is not the key.
    EXPECT_EQ(RadioJsonString(R"({"tags":"\"name\":\"evil\"","name":"good"})", "name"), "good");
    EXPECT_EQ(RadioJsonString(R"({"url_resolved":"a","url":"b"})", "url"), "b");
    EXPECT_EQ(RadioJsonString(R"({ "name" : "spaced" })", "name"), "spaced");
    EXPECT_EQ(RadioJsonString(R"({"name":""})", "name"), "");
    EXPECT_EQ(RadioJsonString(R"({"name":12})", "name"), "");
    EXPECT_EQ(RadioJsonString(R"({"name":"cut)", "name"), "");
    EXPECT_EQ(RadioJsonString(R"({"other":"x"})", "name"), "");
    EXPECT_EQ(RadioJsonValue(R"({"id": 6514 ,"x":1})", "id"), "6514");
    EXPECT_EQ(RadioJsonValue(R"({"id":"65\"14"})", "id"), R"(65\"14)");
    EXPECT_EQ(RadioJsonInt(R"({"bitrate":128,"x":0})", "bitrate"), 128);
    EXPECT_EQ(RadioJsonInt(R"({"bitrate":-5})", "bitrate"), -5);
    EXPECT_EQ(RadioJsonInt(R"({"bitrate":99999999999})", "bitrate"), 2147483647);
    EXPECT_EQ(RadioJsonInt(R"({"bitrate":null})", "bitrate"), 0);
    EXPECT_EQ(RadioJsonInt(R"({})", "bitrate"), 0);
}

TEST(RadioText, ObjectScanCountsBracesOutsideStrings) {
    const std::string text = R"([{"a":"}{","b":{"c":1}},{"d":"\\"},{"e":"x\"}"},{"open":1)";
    const std::vector<std::string_view> objects = ScanJsonObjects(text);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], R"({"a":"}{","b":{"c":1}})");
    EXPECT_EQ(objects[1], R"({"d":"\\"})");
    EXPECT_EQ(objects[2], R"({"e":"x\"}"})");
    EXPECT_EQ(JsonArrayAt(R"(x["]",[1],{"a":[2]}]y)", 1), R"(["]",[1],{"a":[2]}])");
    EXPECT_EQ(JsonArrayAt("[[1]", 0), "");
}

TEST(RadioText, HostileJsonIsScannedWithoutRecursion) {
    const std::string deep(1'000'000, '{');
    EXPECT_TRUE(ScanJsonObjects(deep).empty());
    const std::string deepArrays = std::string(500'000, '[') + std::string(500'000, ']');
    EXPECT_EQ(JsonArrayAt(deepArrays, 0).size(), deepArrays.size());
    std::string big = "[";
    while (big.size() < (10u << 20)) big += R"({"name":"n","url":"http://h/"},)";
    big += "{}]";
    EXPECT_GT(ScanJsonObjects(big).size(), 300'000u);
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
