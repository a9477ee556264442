// The shared JSON steps: string values come out as valid UTF-8 whatever the escapes or bytes, a
// cut array keeps its complete elements, and hostile nesting or size never costs stack.
#include "common/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvellum {
namespace {

// The "v" member of {"v":"<body>"}, or "(error)" when the document does not parse.
std::string StringBody(const std::string& body) {
    JsonDocument doc;
    if (!ParseJson("{\"v\":\"" + body + "\"}", doc)) return "(error)";
    return JsonString(doc, "v");
}

TEST(Json, StringsAreDecodedToValidUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(say \"hi\")", "say \"hi\""},
        {R"(http:\/\/host\/a)", "http://host/a"},
        {R"(Caf\u00e9 \u00E9)", "Café é"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {R"(tab\tline\nback\\)", "tab\tline\nback\\"},
        // A NUL would cut the text where it is handed on as a C string.
        {R"(nul\u0000)", "nul\xEF\xBF\xBD"},
        {R"(\ude00)", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Bytes that are not UTF-8 never come out as they are, and never cost the document.
        {"a\xFF\xC3", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        // What is not JSON is refused whole.
        {R"(\ud83d alone)", "(error)"},
        {R"(bad\u12g4)", "(error)"},
        {"bad\\q", "(error)"},
        {"ends\\", "(error)"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StringBody(in), out) << in;
}

TEST(Json, MembersAreReadByKeyAndType) {
    JsonDocument doc;
    ASSERT_TRUE(ParseJson(
        R"({"tags":"\"name\":\"evil\"", "name" : "good", "n": 12, "o": {"a": [1]}, "z": null})",
        doc));
    EXPECT_EQ(JsonString(doc, "name"), "good");  // the key's text inside a value is not the key
    EXPECT_EQ(JsonString(doc, "n"), "");
    EXPECT_EQ(JsonNumber(doc, "n"), 12.0);
    EXPECT_FALSE(JsonNumber(doc, "name"));
    EXPECT_EQ(JsonMember(doc, "missing"), nullptr);
    EXPECT_EQ(JsonArrayMember(doc, "o"), nullptr);
    ASSERT_NE(JsonObjectMember(doc, "o"), nullptr);
    EXPECT_NE(JsonArrayMember(*JsonObjectMember(doc, "o"), "a"), nullptr);
    EXPECT_EQ(JsonString(doc["n"], "x"), "");  // not an object
    EXPECT_FALSE(ParseJson(R"({"name":"cut)", doc));
    EXPECT_FALSE(ParseJson("", doc));
    EXPECT_FALSE(ParseJson(R"({"a":1} trailing)", doc));
}

TEST(Json, ACutArrayKeepsItsCompleteElements) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {R"([{"a":"}{","b":{"c":1}},{"d":"\\"},{"e":"x\"}"},{"open":1)", 3},
        {R"([{"a":1},{"b":[1,2)", 1},
        {R"([{"a":1}, 7, "s", [2])", 4},
        {R"([{"a":1},{"b":2}])", 2},
        {"[", 0},
        {"[{\"a\":", 0},
    };
    for (const auto& [text, count] : cases) {
        JsonDocument doc;
        ASSERT_TRUE(ParseJsonArrayPrefix(text, doc)) << text;
        EXPECT_EQ(doc.Size(), count) << text;
    }
    JsonDocument doc;
    EXPECT_FALSE(ParseJsonArrayPrefix(R"({"a":[1,2]})", doc));
    EXPECT_FALSE(ParseJsonArrayPrefix("<html>", doc));
    EXPECT_FALSE(ParseJsonArrayPrefix("", doc));
}

TEST(Json, HostileNestingAndSizeAreRead) {
    JsonDocument doc;
    EXPECT_FALSE(ParseJson(std::string(1'000'000, '{'), doc));
    const std::string deepArrays = std::string(500'000, '[') + std::string(500'000, ']');
    EXPECT_TRUE(ParseJson(deepArrays, doc));
    EXPECT_TRUE(ParseJsonArrayPrefix(std::string(500'000, '['), doc));
    std::string big = "[";
    while (big.size() < (10u << 20)) big += R"({"name":"n","url":"http://h/"},)";
    big += "{}]";
    ASSERT_TRUE(ParseJson(big, doc));
    EXPECT_GT(doc.Size(), 300'000u);
}

}  // namespace
}  // namespace corvellum
