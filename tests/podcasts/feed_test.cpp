// The feed reader on hand-made feeds: element text, enclosures, durations, HTML, Atom, hostile
// input, and fetching from a local server.
#include "podcasts/feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "podcasts/feed_text.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;

// Gives every item the fixed title "T", so the tests only vary what they pass as inner.
std::string Item(const std::string& inner) {
    return "<item><title>T</title>" + inner + "</item>";
}

// Builds a minimal RSS 2.0 document. channelTitle defaults to "Show", and items are inserted
// verbatim between the title and the channel's end.
std::string Rss(const std::string& items, const std::string& channelTitle = "Show") {
    return "<?xml version=\"1.0\"?><rss><channel><title>" + channelTitle + "</title>" + items +
           "</channel></rss>";
}

// The first episode of a one-item feed, or nothing when the feed gives none.
std::optional<Episode> OnlyEpisode(const std::string& item, const std::string& base = "") {
    std::string title;
    std::vector<Episode> episodes;
    // A true return goes with at least one kept episode, so front() has an element. A one-item
    // feed whose item is dropped yields nullopt.
    if (!ParseFeed(Rss(item), base, title, episodes)) return std::nullopt;
    return episodes.front();
}

TEST(ParseFeed, ItemTextDecodesCdataEntitiesAndReferences) {
    // Each row is a complete set of item children. A nullptr expectation means the item gives no
    // episode, or the whole document is rejected.
    struct Case {
        const char* xml;
        const char* expected;  // nullptr: the item gives no episode
    } const cases[] = {
        {"<title>A &amp; B</title>", "A & B"},
        {"<title><![CDATA[Q&A: &lt;live&gt;]]></title>", "Q&A: <live>"},
        // Doubly escaped text as many feeds write it ends as the character.
        {"<title>1 &amp;lt; 2 &amp;amp; 3</title>", "1 < 2 & 3"},
        {"<title>&quot;x&quot; &apos;y&apos;&nbsp;z</title>", "\"x\" 'y' z"},
        {"<title>caf&#233; &#x2019;s &#8212;</title>", "caf\u00e9 \u2019s \u2014"},
        // Beyond U+FFFF: emoji written as references.
        {"<title>&#128512; &#x1F600;</title>", "\U0001F600 \U0001F600"},
        // An entity no one declared stays as written.
        {"<title>&bogus; R&amp;D</title>", "&bogus; R&D"},
        {"<title type=\"html\">typed</title>", "typed"},
        {"<title><b>bold</b> and <i>more</i></title>", "<b>bold</b> and <i>more</i>"},
        // The first title counts, even an empty one.
        {"<title/><link>x</link><title>late</title>", nullptr},
        {"<name>no title</name>", nullptr},
        // Not well-formed: references to no character, a bare ampersand, an open element.
        {"<title>&#xD800;</title>", nullptr},
        {"<title>&#0;</title>", nullptr},
        {"<title>&#12a;</title>", nullptr},
        {"<title>AT & T</title>", nullptr},
        {"<title>unclosed", nullptr},
    };
    // Every case gets the same valid enclosure, so whether an episode appears depends only on the
    // title markup. The raw xml is streamed on failure to identify the row.
    for (const Case& c : cases) {
        const auto episode = OnlyEpisode(std::string("<item>") + c.xml +
                                         "<enclosure url=\"https://e.example/1.mp3\"/></item>");
        // The nullptr rows cover three situations: an empty first title that hides a later one, no
        // title element at all, and malformed references or an unclosed element that make the
        // document fail.
        if (c.expected == nullptr) {
            EXPECT_FALSE(episode) << c.xml;
        } else {
            ASSERT_TRUE(episode) << c.xml;
            EXPECT_EQ(episode->title, c.expected) << c.xml;
        }
    }
}

TEST(ParseFeed, EnclosureIsTheEnclosuresOwnUrl) {
    // A single-quoted enclosure followed by a chapters link: the audio is the enclosure, not the
    // chapters document. The podcast: prefix is read as its namespace, declared or not.
    for (const std::string declaration :
         {"", " xmlns:podcast=\"https://podcastindex.org/namespace/1.0\"",
          " xmlns:p=\"https://podcastindex.org/namespace/1.0\""}) {
        // There are three runs: prefix podcast undeclared, prefix podcast bound to the podcast
        // namespace, and prefix p bound to that same namespace. All must give the chapters URL, so
        // a declared binding is matched by its URI rather than by the prefix text.
        const std::string prefix =
            declaration.find("xmlns:p=") != std::string::npos ? "p" : "podcast";
        const auto episode =
            OnlyEpisode("<item" + declaration +
                        "><title>T</title>"
                        "<enclosure url='https://cdn.example.com/ep1.mp3' type='audio/mpeg'/>"
                        "<" +
                        prefix +
                        ":chapters url=\"https://cdn.example.com/ep1.json\" "
                        "type=\"application/json\"/></item>");
        // The declaration is streamed so that a failure shows which of the three variants broke.
        ASSERT_TRUE(episode) << declaration;
        EXPECT_EQ(episode->enclosureUrl, "https://cdn.example.com/ep1.mp3");
        EXPECT_EQ(episode->chaptersUrl, "https://cdn.example.com/ep1.json") << declaration;
    }
    // Another namespace's chapters element is not the podcast one.
    const auto other = OnlyEpisode(
        "<item xmlns:podcast=\"https://example.com/other\"><title>T</title>"
        "<enclosure url=\"https://e.example/1.mp3\"/><podcast:chapters "
        "url=\"https://x/c.json\"/></item>");
    // Here the podcast prefix is bound to a different URI, so its chapters element must be ignored
    // even though the name matches. The enclosure still keeps the item.
    ASSERT_TRUE(other);
    EXPECT_EQ(other->chaptersUrl, "");

    // base is the feed address used for resolution, and expected is the enclosure URL. An empty
    // expectation means no usable enclosure.
    struct Case {
        const char* inner;
        const char* base;
        const char* expected;
    } const cases[] = {
        {"<enclosure url=\"https://a.example/e.mp3?x=1&amp;y=2\"/>", "",
         "https://a.example/e.mp3?x=1&y=2"},
        {"<enclosure\n  type=\"audio/mpeg\"\n  url = \"  https://a.example/e.mp3 \n\"/>", "",
         "https://a.example/e.mp3"},
        {"<enclosure url=\"HTTPS://a.example/e.mp3\"/>", "", "https://a.example/e.mp3"},
        {"<enclosure url=\"../media/e.mp3\"/>", "https://host.example/feeds/show/rss",
         "https://host.example/feeds/media/e.mp3"},
        {"<enclosure url=\"/e.mp3\"/>", "http://host.example:8080/f/rss",
         "http://host.example:8080/e.mp3"},
        {"<enclosure url=\"e.mp3\"/>", "", ""},
        // Local files and other schemes are never enclosures.
        {"<enclosure url=\"file:///etc/passwd\"/>", "https://host.example/rss", ""},
        {"<enclosure url=\"ftp://host.example/e.mp3\"/>", "", ""},
        // No url on the first enclosure: the next one counts.
        {"<enclosure type=\"audio/mpeg\"/><enclosure url=\"https://b.example/2.mp3\"/>", "",
         "https://b.example/2.mp3"},
        {"<enclosures url=\"https://x.example/no.mp3\"/>", "", ""},
        {"<enclosure data-url=\"https://x.example/no.mp3\"/>", "", ""},
        {"<enclosure url=\"https://x.example/a.mp3\" title=\"a > b\"/>", "",
         "https://x.example/a.mp3"},
    };
    for (const Case& c : cases) {
        const auto episode = OnlyEpisode(Item(c.inner), c.base);
        EXPECT_EQ(episode ? episode->enclosureUrl : "", c.expected) << c.inner;
    }
}

// Worked values: 1:02:03 gives 1×3600 + 2×60 + 3 = 3723, 45:10 gives 45×60 + 10 = 2710, and 12:34
// elsewhere gives 754. A fractional value is truncated to 1014, and padding is trimmed, so " 07:00
// " gives 420. "1:" gives 0, while "1:02:x" stops at the bad field and reads 1:02 as 62. The sign
// of -5 is kept, and a value beyond int range gives 2147483647.
TEST(Duration, ReadsSecondsMinutesAndHours) {
    struct Case {
        const char* text;
        int seconds;
    } const cases[] = {{"3600", 3600},
                       {"1:02:03", 3723},
                       {"45:10", 2710},
                       {"abc", 0},
                       {"", 0},
                       {"1014.708375", 1014},
                       {" 07:00 ", 420},
                       {"1:", 0},
                       {"1:02:x", 62},
                       {"-5", -5},
                       {"99999999999", 2147483647}};
    // The input text is streamed on failure to identify the row.
    for (const Case& c : cases) EXPECT_EQ(DurationSeconds(c.text), c.seconds) << c.text;
}

// Worked values: a closing paragraph adds a blank line (CRLF CRLF), and br in any form or a
// closing div adds one CRLF. Five bare newlines collapse to one blank line, and an existing CRLF
// stays as it is. Escaped tags are decoded and shown rather than removed. "&amp;amp;" ends as "&",
// and a lone "<" that begins no tag stays.
TEST(HtmlToText, ParagraphsBreaksTagsAndEntities) {
    struct Case {
        const char* html;
        const char* text;
    } const cases[] = {
        {"<p>One</p><p>Two</p>", "One\r\n\r\nTwo\r\n\r\n"},
        {"a<br>b<br/>c<br class=\"x\"/>d", "a\r\nb\r\nc\r\nd"},
        {"<div>x</div>y", "x\r\ny"},
        {"&lt;b&gt;shown&lt;/b&gt;", "<b>shown</b>"},
        {"<a href=\"x\">link</a> &amp;amp; &#39;q&#39; &quot;d&quot;&nbsp;!", "link & 'q' \"d\" !"},
        {"a\n\n\n\n\nb", "a\r\n\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"1 < 2 and 3", "1 < 2 and 3"},
        {"x <b>y", "x y"},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

TEST(ParseFeed, ChannelTitleOnlyWithItems) {
    std::string title = "kept";
    std::vector<Episode> episodes;
    // A channel with no items returns false and leaves the caller's title untouched, so a failed
    // refresh does not rename the show.
    EXPECT_FALSE(ParseFeed(Rss("", "New"), "", title, episodes));
    EXPECT_EQ(title, "kept");
    // The same channel with one playable item returns true and overwrites the title.
    EXPECT_TRUE(
        ParseFeed(Rss(Item("<enclosure url=\"https://e/1.mp3\"/>"), "New"), "", title, episodes));
    EXPECT_EQ(title, "New");
}

TEST(ParseFeed, KeepsItemsWithTitleAndEnclosureInOrder) {
    const std::string feed =
        Rss("<item><title>First</title><description>&lt;p&gt;Hi&lt;/p&gt;</description>"
            "<pubDate>Mon, 01 Jan 2024</pubDate><guid isPermaLink=\"false\">g1</guid>"
            "<itunes:duration>1:00</itunes:duration><enclosure url=\"https://e/1.mp3\"/></item>"
            "<item><title></title><enclosure url=\"https://e/2.mp3\"/></item>"
            "<item><title>No audio</title></item>"
            "<item><title>Third</title><enclosure url=\"https://e/3.mp3\"/></item>");
    std::string title;
    std::vector<Episode> episodes;
    FetchDiagnostics d;
    // Four item tags are read but two episodes are kept: the one with an empty title and the one
    // with no enclosure are dropped. The kept ones keep document order.
    ASSERT_TRUE(ParseFeed(feed, "", title, episodes, &d));
    EXPECT_EQ(d.itemTags, 4);
    EXPECT_EQ(d.episodesExtracted, 2);
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].title, "First");
    // Entities are decoded once, but the resulting HTML is kept as markup in description and is
    // not converted to text here.
    EXPECT_EQ(episodes[0].description, "<p>Hi</p>");
    EXPECT_EQ(episodes[0].pubDate, "Mon, 01 Jan 2024");
    // The guid is read as text whatever its isPermaLink attribute says.
    EXPECT_EQ(episodes[0].guid, "g1");
    // "1:00" is read as minutes and seconds: 1×60 = 60.
    EXPECT_EQ(episodes[0].durationSeconds, 60);
    EXPECT_EQ(episodes[1].title, "Third");
}

TEST(ParseFeed, ReadsAtomEntriesWithEnclosureLinks) {
    const std::string feed =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Atom Show</title>"
        "<link rel=\"self\" href=\"https://x.example/atom\"/>"
        "<entry><title>E1</title><id>urn:1</id><published>2024-01-02T00:00:00Z</published>"
        "<summary>S1</summary><link rel=\"alternate\" href=\"https://x.example/e1.html\"/>"
        "<link rel=\"enclosure\" type=\"audio/mpeg\" href=\"media/e1.mp3\"/></entry>"
        "<entry><title>E2 no audio</title><link href=\"https://x.example/e2\"/></entry>"
        "</feed>";
    std::string title;
    std::vector<Episode> episodes;
    FetchDiagnostics d;
    ASSERT_TRUE(ParseFeed(feed, "https://x.example/atom", title, episodes, &d));
    EXPECT_EQ(title, "Atom Show");
    EXPECT_EQ(d.itemTags, 2);
    ASSERT_EQ(episodes.size(), 1u);
    EXPECT_EQ(episodes[0].title, "E1");
    EXPECT_EQ(episodes[0].enclosureUrl, "https://x.example/media/e1.mp3");
    // The Atom elements map onto the same Episode fields: id to guid, published to pubDate, and
    // summary to description.
    EXPECT_EQ(episodes[0].guid, "urn:1");
    EXPECT_EQ(episodes[0].pubDate, "2024-01-02T00:00:00Z");
    EXPECT_EQ(episodes[0].description, "S1");
}

TEST(ParseFeed, HostileInputEndsWithoutCrashOrHang) {
    std::string title;
    std::vector<Episode> episodes;
    // Unterminated CDATA, an item that never closes.
    EXPECT_FALSE(ParseFeed(Rss("<item><title><![CDATA[open"), "", title, episodes));
    EXPECT_FALSE(ParseFeed("<rss><channel><item><title>x</title><enclosure url=\"https://a/b", "",
                           title, episodes));
    // An entity bomb in a DTD: entities are not expanded in text, so nothing grows; in an
    // attribute value the parser's growth limit ends the document.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    // Worked size: a is 10 characters and each level holds ten references to the one below. a1 is
    // 100 characters, and a9 would be 10^10 characters if fully expanded. At i = 1 the reference
    // is &a; because level 0 has no number.
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&a" + (i > 1 ? std::to_string(i - 1) : "") + ";";
        bomb += "\">";
    }
    bomb += "]><rss><channel><title>Show</title>";
    const std::string bombItem =
        Item("<description>&a9;</description><enclosure url=\"https://e/1\"/>");
    // In element text the reference is left exactly as written, the same rule that keeps an
    // undeclared &bogus; as it stands.
    ASSERT_TRUE(ParseFeed(bomb + bombItem + "</channel></rss>", "", title, episodes));
    EXPECT_EQ(episodes[0].description, "&a9;");
    EXPECT_FALSE(
        ParseFeed(bomb + Item("<enclosure url=\"https://e/1\" x=\"&a9;\"/>") + "</channel></rss>",
                  "", title, episodes));
    // Thousands of enclosures with unclosed quotes in one item.
    std::string flood = "<item><title>F</title>";
    // Each url value opens a quote that the next element never closes. The attribute runs on to
    // the end of the input, so the document cannot be read as XML.
    for (int i = 0; i < 50000; ++i) flood += "<enclosure url=\"x ";
    EXPECT_FALSE(ParseFeed(Rss(flood + "</item>"), "", title, episodes));
    // An MP3 answered in place of a feed.
    std::string mp3 = "ID3\x04";
    mp3 += std::string(1, '\0');
    mp3 += std::string(4096, '\xFF');
    EXPECT_FALSE(ParseFeed(mp3, "", title, episodes));
    EXPECT_FALSE(ParseFeed(std::string(100000, '\xFB'), "", title, episodes));
}

TEST(ParseFeed, HundredThousandItemsAreAllRead) {
    std::string items;
    const std::string one =
        "<item><title>Episode</title><enclosure url=\"https://e.example/x.mp3\"/>"
        "<itunes:duration>12:34</itunes:duration></item>\n";
    // Reserving first keeps building the roughly 10 MB input from reallocating at every append.
    items.reserve(one.size() * 100000);
    for (int i = 0; i < 100000; ++i) items += one;
    std::string title;
    std::vector<Episode> episodes;
    FetchDiagnostics d;
    ASSERT_TRUE(ParseFeed(Rss(items), "", title, episodes, &d));
    // All 100000 items are counted and kept, and the last one still has its duration: 12:34 gives
    // 12×60 + 34 = 754.
    EXPECT_EQ(d.itemTags, 100000);
    EXPECT_EQ(episodes.size(), 100000u);
    EXPECT_EQ(episodes.back().durationSeconds, 754);
}

TEST(ParseFeed, EncodingFromDeclarationAndFallback) {
    struct Case {
        std::string bytes;
        const char* title;
    } const cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>Caf\xE9 "
         "\x93quoted\x94</title><item/></channel></rss>",
         "Caf\u00e9 \u201cquoted\u201d"},
        {"<?xml version='1.0' encoding='windows-1252'?><rss><channel><title>\x80</title><item/>"
         "</channel></rss>",
         "\u20ac"},
        // Declared Latin-1 but really UTF-8: the UTF-8 wins.
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><rss><channel><title>Caf\xC3\xA9</title>"
         "<item/></channel></rss>",
         "Caf\u00e9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><rss><channel><title>\xA4</title><item/>"
         "</channel></rss>",
         "\u20ac"},
        {"\xEF\xBB\xBF<rss><channel><title>\xC3\xA9t\xC3\xA9</title><item/></channel></rss>",
         "\u00e9t\u00e9"},
        {"<rss><channel><title>it\x92s \xC3\xA9t\xC3\xA9</title><item/></channel></rss>",
         "it\u2019s \u00e9t\u00e9"},
    };
    // Each feed has an empty item, which is enough for the channel title to be written although no
    // episode is kept. The return value is therefore ignored.
    for (const Case& c : cases) {
        std::string title;
        std::vector<Episode> episodes;
        ParseFeed(c.bytes, "", title, episodes);
        EXPECT_EQ(title, c.title) << c.bytes;
    }
    // A NUL is one bad character, not the end: the items after it are still read.
    {
        std::string bytes = "<rss><channel><title>A";
        bytes += '\0';
        bytes += "B</title><item><title>one";
        bytes += '\0';
        bytes += "</title><enclosure url=\"https://e/1\"/></item>";
        bytes += "<item><title>two</title><enclosure url=\"https://e/2\"/></item></channel></rss>";
        // The same document widened to UTF-16LE: a byte-order mark, then each ASCII or NUL byte
        // followed by a zero byte. Both forms must give the same result.
        std::string utf16le = "\xFF\xFE";
        for (char ch : bytes) {
            utf16le += ch;
            utf16le += '\0';
        }
        for (const std::string& feed : {bytes, utf16le}) {
            std::string title;
            std::vector<Episode> episodes;
            ASSERT_TRUE(ParseFeed(feed, "", title, episodes));
            // A NUL becomes U+FFFD in place, in both the channel title and an item title, and
            // parsing continues to the second item.
            EXPECT_EQ(title, "A\uFFFDB");
            ASSERT_EQ(episodes.size(), 2u);
            EXPECT_EQ(episodes[0].title, "one\uFFFD");
            EXPECT_EQ(episodes[1].enclosureUrl, "https://e/2");
        }
    }
    // UTF-16 with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("<rss><channel><title>W</title><item/></channel></rss>")) {
        utf16 += ch;
        utf16 += '\0';
    }
    std::string title;
    std::vector<Episode> episodes;
    ParseFeed(utf16, "", title, episodes);
    EXPECT_EQ(title, "W");
}

TEST(FeedReport, ListsWhatTheFetchSaw) {
    FetchDiagnostics d;
    d.status = 404;
    d.bytesReceived = 1234;
    d.preview = "<html>Not here</html>";
    // Lines end in CRLF. A status of 0 prints "(not reached)". The preview section appears only
    // when a preview is set, and the two counts print as 0 when diagnostics hold no parse.
    EXPECT_EQ(FeedReport("https://x.example/rss", d),
              "Feed URL:\r\nhttps://x.example/rss\r\n\r\nHTTP status: 404\r\nBytes received: "
              "1234\r\n<item> tags in XML: 0\r\nEpisodes extracted (had audio URL + title): "
              "0\r\n\r\nResponse preview (first 400 chars):\r\n<html>Not here</html>");
    FetchDiagnostics e;
    e.errorCode = 7;
    e.errorText = "Could not connect";
    // A nonzero errorCode gives a "Network error: code - text" line between the status line and
    // the byte count.
    EXPECT_EQ(FeedReport("u", e),
              "Feed URL:\r\nu\r\n\r\nHTTP status: (not reached)\r\nNetwork error: 7 - Could not "
              "connect\r\nBytes received: 0\r\n<item> tags in XML: 0\r\nEpisodes extracted (had "
              "audio URL + title): 0\r\n");
    FetchDiagnostics f;
    f.errorText = "Unsupported URL scheme (expected http:// or https://)";
    // With errorText but no errorCode, the report carries a plain "Error:" line instead of a
    // network error line.
    EXPECT_NE(FeedReport("u", f).find("\r\nError: Unsupported URL scheme"), std::string::npos);
}

// A local server per test, with one route per fetch outcome: a plain feed, Basic authentication, a
// gzip body, a body shorter than its Content-Length, a stalled body, and a 404 page for every
// other path.
class FeedServer : public ::testing::Test {
  protected:
    static std::string FeedBody() {
        // The enclosure is relative, so after fetching from /feed it resolves to /audio/ep.mp3 on
        // the same server.
        return Rss(Item("<enclosure url=\"audio/ep.mp3\"/>"), "Served");
    }
    LocalHttpServer server_{[](const HttpRequest& req, HttpConnection& conn) {
        if (req.target == "/feed") {
            conn.Respond(200, FeedBody(), {{"Content-Type", "application/rss+xml"}});
        } else if (req.target == "/private") {
            // Any Authorization header other than the expected Basic credentials gets a 401 with a
            // Basic challenge, including when the header is absent.
            if (req.Header("Authorization") != test::BasicAuthorization("ann", "s3cret")) {
                conn.Respond(401, "<html>login</html>",
                             {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
            } else {
                conn.Respond(200, FeedBody());
            }
        } else if (req.target == "/gzip") {
            // Serves a fixture stored compressed, from the podcasts fixture directory rather than
            // the rss one. The Content-Encoding header tells the client to inflate it.
            conn.Respond(200,
                         test::ReadFile(std::string(CORVELLUM_FIXTURES_DIR) +
                                        "/podcasts/feedrs_nightvale.xml.gz"),
                         {{"Content-Type", "application/rss+xml"}, {"Content-Encoding", "gzip"}});
        } else if (req.target == "/cut") {
            const std::string body = FeedBody();
            // Declares 500 bytes more than it writes, so the client sees a body shorter than
            // announced.
            conn.WriteHead(200, {{"Content-Length", std::to_string(body.size() + 500)}});
            conn.Write(body);
        } else if (req.target == "/stall") {
            // Sends headers and a partial body, then holds the connection for 20 seconds, far
            // longer than the receive timeout set in the test.
            conn.WriteHead(200, {{"Content-Length", "100000"}});
            conn.Write("<rss><channel>");
            conn.Wait(std::chrono::seconds(20));
        } else {
            // The body is 35 bytes, the count that the error-path test expects in bytesReceived.
            conn.Respond(404, "<html><body>Not Found</body></html>",
                         {{"Content-Type", "text/html"}});
        }
    }};
};

TEST_F(FeedServer, FetchesResolvesAndAnswersChallenges) {
    std::string title;
    std::vector<Episode> episodes;
    FetchDiagnostics d;
    // The arguments are the URL, the title and episodes outputs, a user name and password (both
    // empty here), and optional diagnostics.
    ASSERT_TRUE(FetchFeed(server_.Url("/feed"), title, episodes, "", "", &d));
    EXPECT_EQ(title, "Served");
    EXPECT_EQ(d.status, 200u);
    ASSERT_EQ(episodes.size(), 1u);
    // The relative enclosure is resolved against the URL the feed was fetched from.
    EXPECT_EQ(episodes[0].enclosureUrl, server_.Url("/audio/ep.mp3"));

    // An upper-case scheme, as some OPML files carry, is still a web address.
    std::string upper = server_.Url("/feed");
    // Replaces the first four characters, the scheme's letters, with upper case. This relies on
    // Url returning an http address.
    upper.replace(0, 4, "HTTP");
    EXPECT_TRUE(FetchFeed(upper, title, episodes, "", ""));

    FetchDiagnostics denied;
    // Without credentials the 401 is a failure, and the diagnostics record the status.
    EXPECT_FALSE(FetchFeed(server_.Url("/private"), title, episodes, "", "", &denied));
    EXPECT_EQ(denied.status, 401u);
    FetchDiagnostics wrong;
    // A wrong password also ends with a 401 and false.
    EXPECT_FALSE(FetchFeed(server_.Url("/private"), title, episodes, "ann", "nope", &wrong));
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_TRUE(FetchFeed(server_.Url("/private"), title, episodes, "ann", "s3cret"));

    // A feed kept compressed on a static host is sent with Content-Encoding: gzip.
    ASSERT_TRUE(FetchFeed(server_.Url("/gzip"), title, episodes, "", ""));
    EXPECT_EQ(title, "Welcome to Night Vale");
    ASSERT_EQ(episodes.size(), 1u);
    // Checks the request the server saw last, which is the gzip fetch, for an Accept-Encoding
    // header offering gzip.
    EXPECT_NE(server_.Requests().back().Header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(FeedServer, ErrorPagesCutBodiesAndStallsGiveAReportNotEpisodes) {
    std::string title = "old";
    std::vector<Episode> episodes;
    FetchDiagnostics d;
    // A 404 returns false, leaves the caller's title as "old", and still records the status, the
    // byte count and the body as preview.
    EXPECT_FALSE(FetchFeed(server_.Url("/missing"), title, episodes, "", "", &d));
    EXPECT_EQ(title, "old");
    EXPECT_EQ(d.status, 404u);
    EXPECT_EQ(d.bytesReceived, 35u);
    EXPECT_EQ(d.preview, "<html><body>Not Found</body></html>");
    // The report built from those diagnostics shows the status and zero item tags, so an error
    // page is visible as such.
    const std::string report = FeedReport(server_.Url("/missing"), d);
    EXPECT_NE(report.find("HTTP status: 404\r\n"), std::string::npos);
    EXPECT_NE(report.find("<item> tags in XML: 0\r\n"), std::string::npos);

    FetchDiagnostics cut;
    // The short body gives a nonzero error code and no episodes.
    EXPECT_FALSE(FetchFeed(server_.Url("/cut"), title, episodes, "", "", &cut));
    EXPECT_NE(cut.errorCode, 0u);
    EXPECT_TRUE(episodes.empty());

    HttpLimits quick;
    // Lowers the receive timeout to 300 ms, so the stalled route fails long before its 20-second
    // wait ends. The title stays "old".
    quick.receiveTimeout = std::chrono::milliseconds(300);
    FetchDiagnostics stalled;
    EXPECT_FALSE(FetchFeed(server_.Url("/stall"), title, episodes, "", "", &stalled, quick));
    EXPECT_NE(stalled.errorCode, 0u);
    EXPECT_EQ(title, "old");

    FetchDiagnostics scheme;
    EXPECT_FALSE(FetchFeed("file:///etc/passwd", title, episodes, "", "", &scheme));
    // The file scheme is refused with this exact message. The report prints it as an "Error:" line
    // because no network error code is set.
    EXPECT_EQ(scheme.errorText, "Unsupported URL scheme (expected http:// or https://)");
}

}  // namespace
}  // namespace corvellum
