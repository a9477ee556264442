// The shared XML reader: names resolved to their namespaces, entities never expanded in text nor
// fetched from outside, and what came before a fault still handed on.
#include "common/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

// Writes what the reader reports as one line per event: "<ns|local a=v>", "</ns|local>", text.
class Recorder : public XmlVisitor {
  public:
    void StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) override {
        std::string line = "<" + std::string(name.ns) + "|" + std::string(name.local);
        for (const XmlAttribute& a : attributes) {
            line += " " + std::string(a.name.ns) + "|" + std::string(a.name.local) + "=" +
                    std::string(a.value);
        }
        events.push_back(line + ">");
    }
    void EndElement(const XmlName& name) override {
        events.push_back("</" + std::string(name.ns) + "|" + std::string(name.local) + ">");
    }
    void Text(std::string_view text) override {
        if (!events.empty() && events.back().front() == '"') {
            events.back().insert(events.back().size() - 1, text);
        } else {
            events.push_back("\"" + std::string(text) + "\"");
        }
    }
    std::vector<std::string> events;
};

TEST(XmlReader, NamesAreReadAsNamespaces) {
    Recorder r;
    ASSERT_TRUE(
        ReadXml("<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:i=\"http://www.itunes.com/dtds/"
                "podcast-1.0.dtd\"><i:duration>1</i:duration><x xmlns=\"urn:other\" a=\"1\" "
                "i:b=\"2\"/><itunes:duration>2</itunes:duration><title/></feed>",
                r));
    const std::vector<std::string> expected = {
        "<http://www.w3.org/2005/Atom|feed>",
        "<http://www.itunes.com/dtds/podcast-1.0.dtd|duration>",
        "\"1\"",
        "</http://www.itunes.com/dtds/podcast-1.0.dtd|duration>",
        // Unprefixed attributes are in no namespace; the default one ends with its element.
        "<urn:other|x |a=1 http://www.itunes.com/dtds/podcast-1.0.dtd|b=2>",
        "</urn:other|x>",
        // A well-known prefix used without a declaration still names its namespace.
        "<http://www.itunes.com/dtds/podcast-1.0.dtd|duration>",
        "\"2\"",
        "</http://www.itunes.com/dtds/podcast-1.0.dtd|duration>",
        "<http://www.w3.org/2005/Atom|title>",
        "</http://www.w3.org/2005/Atom|title>",
        "</http://www.w3.org/2005/Atom|feed>",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_TRUE(IsNamespace("http://www.itunes.com/DTDs/Podcast-1.0.dtd/", kItunesNamespace));
    EXPECT_TRUE(
        IsNamespace("https://github.com/Podcastindex-org/podcast-namespace/blob/main/docs/1.0.md",
                    kPodcastNamespace));
    EXPECT_FALSE(IsNamespace("https://example.com/podcast", kPodcastNamespace));
    EXPECT_FALSE(IsNamespace("", kAtomNamespace));
}

TEST(XmlReader, EntitiesAreNeitherExpandedNorFetched) {
    test::TempDir dir;
    const std::string secret = (dir.path() / "secret.txt").string();
    test::WriteFile(secret, "SECRET");
    Recorder r;
    ASSERT_TRUE(ReadXml("<!DOCTYPE r [<!ENTITY file SYSTEM \"file://" + secret +
                            "\"><!ENTITY big \"lots\">]><r>&file; &big; &nbsp; &amp; &#233;"
                            "<![CDATA[&big;]]></r>",
                        r));
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[1], "\"&file; &big; &nbsp; & \u00e9&big;\"");
    // Growth through entities in an attribute value is bounded: the document ends there.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    Recorder b;
    EXPECT_FALSE(ReadXml(bomb + "]><r><ok/><x v=\"&a9;\"/></r>", b));
    ASSERT_GE(b.events.size(), 2u);
    EXPECT_EQ(b.events[1], "<|ok>");
}

TEST(XmlReader, WhatCameBeforeAFaultIsKept) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"<r><a/>AT & T<b/></r>", 4},  // <r>, <a>, </a>, text before the bare ampersand
        {"<r><a/><b>", 4},
        {"<r><a></b></r>", 2},
        {"", 0},
        {"not xml", 0},
    };
    for (const auto& [text, count] : cases) {
        Recorder r;
        EXPECT_FALSE(ReadXml(text, r)) << text;
        EXPECT_EQ(r.events.size(), count) << text;
    }
    // A document larger than one piece of the reader's input, whole.
    std::string big = "<r>";
    while (big.size() < 300'000) big += "<i v=\"1\">x</i>";
    big += "</r>";
    std::size_t items = 0;
    EXPECT_TRUE(ForEachXmlElement(big, "i", [&](std::span<const XmlAttribute> a) {
        items += FindXmlAttribute(a, "V", true).value_or("") == "1";
    }));
    EXPECT_EQ(items, (big.size() - 7) / 14);
}

}  // namespace
}  // namespace corvellum
