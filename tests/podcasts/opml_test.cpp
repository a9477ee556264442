// OPML export and import, and the iTunes directory search.
#include "podcasts/opml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "podcasts/itunes_search.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(CORVELLUM_FIXTURES_DIR) / name;
}

const FeedOutline* Find(const std::vector<FeedOutline>& list, const std::string& title) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const FeedOutline& o) { return o.title == title; });
    return it == list.end() ? nullptr : &*it;
}

TEST(Opml, EveryFixtureGivesItsFeeds) {
    struct Case {
        const char* file;
        std::size_t count;
        const char* firstTitle;
        const char* firstUrl;
        const char* lastTitle;
        const char* lastUrl;
    } const cases[] = {
        {"antennapod_export_opml2.opml", 33, "#heiseshow (Audio)",
         "https://www.heise.de/heiseshow.rss",
         "This Week in Machine Learning & Artificial Intelligence (AI) Podcast",
         "http://feeds.feedburner.com/twimlai"},
        {"beyondpod_export_opml11_categories.opml", 80, "Coder Radio MP3",
         "http://feeds.feedburner.com/coderradiomp3", "Healthcare Intelligence Network",
         "http://www.hin.com/podcasts/feed.xml"},
        {"listparser_nested_groupings.opml", 1, "feedname", "http://domain/feed", "feedname",
         "http://domain/feed"},
        {"listparser_xmlURL_miscapitalized.opml", 1, "feedname", "http://domain/feed", "feedname",
         "http://domain/feed"},
        {"overcast_export_opml1.opml", 64, "Accidental Tech Podcast",
         "http://atp.fm/episodes?format=rss", "Core Intuition",
         "http://www.coreint.org/podcast.xml/"},
        {"overcast_export_singleline_hexrefs.opml", 45, "Above & Beyond: Group Therapy",
         "http://static.aboveandbeyond.nu/grouptherapy/podcast.xml", "\u6bd4\u7279\u65b0\u58f0",
         "https://bitvoice.banlan.show/episodes/feed.xml"},
        {"pocketcasts_export_nested_feeds_cjk.opml", 33, "Accidental Tech Podcast",
         "http://atp.fm/episodes?format=rss", "JS Party", "https://changelog.com/jsparty/feed"},
        {"podcastaddict_export_crlf.opml", 7, "Economist Radio",
         "http://rss.acast.com/theeconomistallaudio", "The Inquiry",
         "https://podcasts.files.bbci.co.uk/p029399x.rss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<FeedOutline> feeds = ReadOpmlFile(Fixture(std::string("opml/") + c.file));
        ASSERT_EQ(feeds.size(), c.count);
        EXPECT_EQ(feeds.front().title, c.firstTitle);
        EXPECT_EQ(feeds.front().url, c.firstUrl);
        EXPECT_EQ(feeds.back().title, c.lastTitle);
        EXPECT_EQ(feeds.back().url, c.lastUrl);
    }
    // Hex references of CJK names, an upper-case scheme, a registered sign.
    const auto hex = ReadOpmlFile(Fixture("opml/overcast_export_singleline_hexrefs.opml"));
    EXPECT_NE(Find(hex, "\u673a\u6838\u7f51 GADIO \u6e38\u620f\u5e7f\u64ad"), nullptr);
    const auto pocket = ReadOpmlFile(Fixture("opml/pocketcasts_export_nested_feeds_cjk.opml"));
    ASSERT_NE(Find(pocket, "Mystery Show"), nullptr);
    EXPECT_EQ(Find(pocket, "Mystery Show")->url, "http://Feeds.gimletmedia.com/mysteryshow");
    const auto overcast = ReadOpmlFile(Fixture("opml/overcast_export_opml1.opml"));
    EXPECT_NE(Find(overcast, "Change Your Game with GTD\u00ae"), nullptr);
}

TEST(Opml, RoundTripKeepsNamesAndUrlsExactly) {
    test::TempDir dir;
    const std::vector<PodcastSubscription> subs = {
        {1, "Tom & Jerry's <\"Best\"> 'Show'", "https://x.example/feed?a=1&b=2", "", 0, 0},
        {2, "\u673a\u6838\u7f51 GADIO \u6e38\u620f", "http://y.example/rss", "", 0, 0},
        {3, "&amp; literally &lt; &#38;", "https://z.example/it's", "", 0, 0},
        {4, "Tab\there", "https://t.example/", "", 0, 0},
    };
    const auto path = dir / "subs.opml";
    ASSERT_TRUE(WriteOpmlFile(path, subs));
    const std::string bytes = test::ReadFile(path);
    EXPECT_TRUE(
        bytes.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<opml version=\"2.0\">\n  <head>\n    <title>Corvellum Podcast "
                          "Subscriptions</title>\n  </head>\n  <body>\n"));
    EXPECT_NE(bytes.find("    <outline type=\"rss\" text=\"Tom &amp; Jerry&apos;s "
                         "&lt;&quot;Best&quot;&gt; &apos;Show&apos;\" "
                         "xmlUrl=\"https://x.example/feed?a=1&amp;b=2\"/>\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("xmlUrl=\"https://z.example/it's\""), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("  </body>\n</opml>\n"));

    const std::vector<FeedOutline> back = ReadOpmlFile(path);
    ASSERT_EQ(back.size(), subs.size());
    for (std::size_t i = 0; i < subs.size(); ++i) {
        EXPECT_EQ(back[i].title, subs[i].name);
        EXPECT_EQ(back[i].url, subs[i].feedUrl);
    }
}

TEST(Opml, WriteFailureIsReported) {
    test::TempDir dir;
    EXPECT_FALSE(WriteOpmlFile(dir / "no-such-folder" / "x.opml", {}));
    // A folder in the way of the file: nothing replaces it, and what it holds stays.
    std::filesystem::create_directory(dir / "x.opml");
    test::WriteFile(dir / "x.opml" / "keep", "old");
    EXPECT_FALSE(WriteOpmlFile(dir / "x.opml", {{1, "n", "https://a/", "", 0, 0}}));
    EXPECT_EQ(test::ReadFile(dir / "x.opml" / "keep"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Opml, OddOutlinesAndSizeLimits) {
    const auto feeds = ParseOpml(
        "<opml><body><outline text=\"Folder\">"
        "<outline text=\"\" title=\"From title\" xmlurl=\"https://a.example/1\"/>"
        "<outline xmlUrl=' https://a.example/2 '/>"
        "<outline text=\"Page\" htmlUrl=\"https://a.example/page\"/>"
        "<outline text=\"Local\" xmlUrl=\"file:///etc/passwd\"/>"
        "<outline text=\"a > b\" xmlUrl=\"https://a.example/3\"/>"
        "<outlines text=\"not an outline\" xmlUrl=\"https://a.example/4\"/>"
        "</outline></body></opml>");
    ASSERT_EQ(feeds.size(), 3u);
    EXPECT_EQ(feeds[0].title, "From title");
    EXPECT_EQ(feeds[1].title, "");
    EXPECT_EQ(feeds[1].url, "https://a.example/2");
    EXPECT_EQ(feeds[2].title, "a > b");

    test::TempDir dir;
    const std::string line = "<outline text=\"x\" xmlUrl=\"https://a.example/\"/>\n";
    std::string big = line;
    big.resize(kMaxOpmlBytes, ' ');
    test::WriteFile(dir / "max.opml", big);
    EXPECT_EQ(ReadOpmlFile(dir / "max.opml").size(), 1u);
    test::WriteFile(dir / "over.opml", big + " ");
    EXPECT_TRUE(ReadOpmlFile(dir / "over.opml").empty());
    test::WriteFile(dir / "empty.opml", "");
    EXPECT_TRUE(ReadOpmlFile(dir / "empty.opml").empty());
    EXPECT_TRUE(ReadOpmlFile(dir / "missing.opml").empty());
}

TEST(ITunes, AnswersFromTheFixtures) {
    const auto gruber =
        ParseITunesResults(test::ReadFile(Fixture("api/itunes/itunes_search_podcast_gruber.json")));
    ASSERT_EQ(gruber.size(), 13u);
    EXPECT_EQ(gruber[0].name, "The Talk Show With John Gruber");
    EXPECT_EQ(gruber[0].feedUrl, "http://feeds.muleradio.net/thetalkshow");
    EXPECT_EQ(gruber[0].artist, "Mule Radio Syndicate");
    EXPECT_TRUE(gruber[0].imageUrl.empty());
    EXPECT_EQ(gruber[10].name,
              "Georg Gruber >> Gr\u00f6\u00dfer ist Gr\u00f6\u00dfer Mix Podcast   A regular "
              "mixshow of Georg Gruber from The Cosmodrome");
    EXPECT_EQ(gruber[12].feedUrl, "http://www.buzzsprout.com/17912.rss");
    const auto umlauts = ParseITunesResults(
        test::ReadFile(Fixture("api/itunes/itunes_lookup_podcast_de_umlauts.json")));
    ASSERT_EQ(umlauts.size(), 1u);
    EXPECT_EQ(umlauts[0].name, "Seminargespr\u00e4che");
    EXPECT_EQ(umlauts[0].feedUrl, "http://feeds.feedburner.com/forum-politische-bildung");
    EXPECT_TRUE(ParseITunesResults(
                    test::ReadFile(Fixture("api/itunes/itunes_resultcount_mismatch_empty.json")))
                    .empty());
    // A result without a feed never borrows its neighbour's.
    const auto mixed = ParseITunesResults(
        R"({"results":[{"collectionName":"No feed \"quoted\"","artistName":"A"},)"
        R"({"collectionName":"Has feed","feedUrl":"https://f.example/rss"}]})");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].name, "Has feed");
}

TEST(ITunes, EncodesTheTermAndAsksTheConfiguredHost) {
    EXPECT_EQ(EncodeSearchTerm("caf\u00e9 & co~1.2_x-y"), "caf%C3%A9+%26+co~1.2_x-y");
    const std::string answer =
        test::ReadFile(Fixture("api/itunes/itunes_lookup_podcast_de_umlauts.json"));
    test::LocalHttpServer server([&](const test::HttpRequest& req, test::HttpConnection& conn) {
        if (req.target.starts_with("/search?term=Seminar")) {
            conn.Respond(200, answer, {{"Content-Type", "application/json"}});
        } else {
            conn.Respond(200, R"({"resultCount":0,"results":[]})");
        }
    });
    NetworkSection network;
    network.iTunesHost = server.Url("");
    std::vector<PodcastSearchResult> results;
    ASSERT_TRUE(SearchITunes(network, "Seminar gespr\u00e4che", results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].artist, "Tim Pritlove");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target,
              "/search?term=Seminar+gespr%C3%A4che&media=podcast&limit=25");
    EXPECT_FALSE(SearchITunes(network, "nothing", results));
    EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace corvellum
