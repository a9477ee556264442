// Every feed of tests/fixtures/rss read by the feed scanner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "podcasts/feed.h"
#include "podcasts/feed_text.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

// Reads a fixture from the rss subdirectory of the directory that the build passes in as
// CORVELLUM_FIXTURES_DIR. The bytes are returned exactly as stored, so each feed reaches ParseFeed
// in its own encoding and line endings.
std::string Fixture(const std::string& name) {
    return test::ReadFile(std::string(CORVELLUM_FIXTURES_DIR) + "/rss/" + name);
}

constexpr const char* kBase = "https://feeds.example.com/podcast/feed.xml";

// One row of expected results for a fixture. itemTags is the number of item elements that the
// diagnostics count, and kept is the number of episodes that survive. The two differ when items
// lack a title or an enclosure.
struct FeedCase {
    const char* file;
    const char* channelTitle;
    // Read from FetchDiagnostics::itemTags. It counts every item, kept or not, so it can be larger
    // than kept: for example 40 against 0 for the news feed, or 3 against 2 for the feed with one
    // item lacking audio.
    int itemTags;
    int kept;
    const char* firstTitle;
    const char* firstEnclosure;
    // Whole seconds as the parser reports them. 0 is the expected value where the feed's first
    // item gives no usable duration.
    int firstDuration;
    // An empty string expects an empty chaptersUrl. nullptr appears only in rows where kept is 0,
    // which stop before this field is compared.
    const char* firstChapters;
    // nullptr skips the checks on the last episode. One-item feeds use it, because there the first
    // and last episodes are the same one.
    const char* lastTitle;
    int lastDuration;
};

// The loop reads the rows independently, so their order does not matter. Rows with kept 0 set
// every first/last pointer to nullptr and both durations to 0.
const FeedCase kFeeds[] = {
    {"feedparser_windows1255_undeclared.xml", "", 1, 0, nullptr, nullptr, 0, nullptr, nullptr, 0},
    {"feedrs_anchorfm.xml", "It\u2019s Not Always Special ", 1, 1, "Advocating for our children ",
     "https://anchor.fm/s/8d364524/podcast/play/58581931/"
     "https%3A%2F%2Fd3ctxlq1ktw2nl.cloudfront.net%2Fproduction%2Fexports%2F8d364524%2F58581931%"
     "2Fa48be9475fbbb5c00427f7e733079b03.m4a",
     2227, "", nullptr, 0},
    {"feedrs_ch9_video.xml", "Azure Friday (HD) - Channel 9", 1, 1,
     "Troubleshoot AKS cluster issues with AKS Diagnostics and AKS Periscope",
     "https://sec.ch9.ms/ch9/075d/6e61e6c6-3890-4172-a617-fa0c4b38075d/azfr663_high.mp4", 867, "",
     nullptr, 0},
    {"feedrs_nightvale.xml", "Welcome to Night Vale", 1, 1, "221 - The Glow Cloud, Explained",
     "https://www.podtrac.com/pts/redirect.mp3/dovetail.prxu.org/_/126/"
     "c6d43512-3eb0-41bc-9092-393412cae641/nv221_intro.mp3",
     1613, "", nullptr, 0},
    {"feedrs_spreaker.xml", "Lwowska Fala | Radio Katowice", 1, 1,
     "Lwowska Fala odc. 78 Wrzesie\u0144 1939 | Radio Katowice",
     "https://api.spreaker.com/download/episode/46395247/09_05_dopo_8_10_lwowska_fala.mp3", 3079,
     "", nullptr, 0},
    {"partytime_changing_the_tide_seconds.xml", "Changing the Tide", 15, 15,
     "0.00000015: Andy Schroder, Distributed Charge + A0",
     "https://t.subsplash.com/r/"
     "aHR0cHM6Ly9jZG4uc3Vic3BsYXNoLmNvbS9hdWRpb3MvR0JNOTlTLzYyNDE4MDRhLWE0MTktNGI2OS1iOGQwLTUwMjY3"
     "NmJkNTQ5NC9hdWRpby5tcDM.mp3?k=GBM99S&s=3&sapid=33xnjwg",
     4385, "", "0.00000001: Brian Harrington, BTC Circular Economy", 3023},
    {"partytime_dw_langsam_mmss.xml",
     "Langsam gesprochene Nachrichten | Audios | DW Deutsch lernen", 59, 59,
     "18.03.2022 \u2013 Langsam gesprochene Nachrichten",
     "https://radiodownloaddw-a.akamaihd.net/Events/podcasts/de/2288_DKpodcast_lgn_de/"
     "5F52703B_2-podcast-2288-61170826.mp3",
     420, "", "13.01.2022 \u2013 Langsam gesprochene Nachrichten", 583},
    {"partytime_homegrown_hits_chapters.xml", "Homegrown Hits", 4, 4, "Homegrown Hits - Episode 03",
     "https://feed.homegrownhits.xyz/assets/episodes/episode-03.mp3", 0,
     "https://feed.homegrownhits.xyz/assets/chapters/ch-episode-03.json",
     "Homegrown Hits - Episode 00", 0},
    {"partytime_launched_hmmss.xml", "Launched", 36, 36, "Summer Break",
     "https://aphid.fireside.fm/d/1437767933/65632ad5-59b2-4e30-82d1-13845dce07dd/"
     "18a6d2f1-27fd-487d-ae4b-26203ee89120.mp3",
     64, "", "Introducing: Launched", 116},
    {"partytime_podverse_fractional_duration.xml", "Podverse - Test Feed", 5, 5,
     "Podcasting 2.0 Dev Meeting for May 28 2022",
     "https://noagendatube.com/static/webseed/0f6507ea-8d5f-4264-b2ac-9b839f720d9b-1080.mp4", 0, "",
     "Test Episode 1", 1031},
    {"podcastnamespace_example.xml", "Podcasting 2.0 Namespace Example", 3, 3,
     "Episode 3 - The Future", "https://example.com/file-03.mp3", 0,
     "https://example.com/ep3_chapters.json", "Episode 1 - The Past", 0},
    {"podcastparser_episode_podcast_chapters.rss", "Podcast", 1, 1, "Episode",
     "http://example.org/example.mp3", 0, "https://example.com/1/chapters.json", nullptr, 0},
    {"podcastparser_html_in_description_cdata.rss", "HTML Podcast", 1, 1, "Ep 1",
     "http://example.org/example.opus", 0, "", nullptr, 0},
    // The leading space of the enclosure URL is trimmed; the channel has no title element.
    {"podcastparser_leading_space_enclosure_url.rss", "", 1, 1, "Episode",
     "http://example.com/example.mp3", 0, "", nullptr, 0},
    // Relative enclosures resolve against the feed's address; the item without one is left out.
    {"podcastparser_no_enclosure.rss", "", 3, 2, "A", "https://feeds.example.com/podcast/test.mp3",
     0, "", "C", 0},
    {"powerpress_podcasthelpdesk_numeric_refs.rss", "Podcast Help Desk\u2122", 6, 6,
     "Podcast Help Desk going 2 times weekly starting December 16th \u2013 PHD151",
     "https://media.blubrry.com/phd/ins.blubrry.com/phd/phd151.mp3", 430, "",
     "8 Things YOU Need To Know (or learn) About YOUR Podcast \u2013 PHD146", 657},
    // A news feed without enclosures: 40 items, nothing to play.
    {"rssparser_iso8859-1_crlf.rss", "Jornal de Not\u00edcias - \u00daltimas Not\u00edcias", 40, 0,
     nullptr, nullptr, 0, nullptr, nullptr, 0},
    {"rssparser_podigee_episodetype.rss", "Baywatch Berlin", 1, 1, "Trailer",
     "https://cdn.podigee.com/media/"
     "podcast_16544_baywatch_berlin_episode_1_trailer.mp3?v=1574079359&source=feed",
     114, "", nullptr, 0},
    {"rssparser_rss092_multi_enclosure.rss", "RSS0.92 Example", 2, 2, "The First Item",
     "http://www.oreilly.com/001.mp3", 0, "", "The Second Item", 0},
    {"rssparser_taverncast_itunes_category.rss",
     "Taverncast - Happy Hour in Your Head - Since 2005", 1, 1, "Taverncast 62 - Temporal Anomaly",
     "http://www.podtrac.com/pts/redirect.mp3?http://www.taverncast.com/shows/taverncast-62.mp3",
     4190, "", nullptr, 0},
    {"totem_anchor_cdata.rss", "POLL", 1, 1, "POLL#1 \"MAHASISWA\" with Dimas AP",
     "https://anchor.fm/s/176194fc/podcast/play/11292126/"
     "https%3A%2F%2Fd3ctxlq1ktw2nl.cloudfront.net%2Fproduction%2F2020-2-20%2F57676097-48000-1-"
     "f743da4d9e9f9.mp3",
     1786, "", nullptr, 0},
    {"totem_chyz_iso8859-1_podcast.xml",
     "CHYZ 94,3 :: L'Avant-Garde - Les Cuistots de l'Avant-Garde", 3, 3,
     "Les Cuistots de l'Avant-Garde - 03 d\u00e9cembre",
     "http://132.203.29.17/128/20081203.12.00-13.02.mp3", 0, "",
     "Les Cuistots de l'Avant-Garde - 19 novembre", 0},
    {"totem_kqed_mixed_crlf.rss", "KQED\u2019s The California Report", 1, 1,
     "The California Report Magazine: Homeless Housemates and Gold Rush Opera",
     "https://www.podtrac.com/pts/redirect.mp3/www.kqed.org/.stream/anon/radio/tcrmag/2017/12/"
     "TCRPodcastDec1.mp3",
     1738, "", nullptr, 0},
    {"totem_tennisabstract_cp1252_bytes_in_utf8.rss", "The Tennis Abstract Podcast", 4, 4,
     "Ep 88: Author David Berry on his People's History of Tennis",
     "http://www.tennisabstract.com/podcast/TennisAbstractPodcast-episode088.mp3", 3655, "",
     "Ep 85: Author Steven Blush on 1970s World Team Tennis", 3786},
};

// Each fixture runs under SCOPED_TRACE, so a failing expectation names the file. The loop carries
// on to the next row unless an ASSERT fails.
TEST(FeedFixtures, EveryFixtureGivesItsTitlesEnclosuresAndDurations) {
    for (const FeedCase& c : kFeeds) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Fixture(c.file);
        // Stops this test before parsing if the fixture came back empty, so an empty read is not
        // taken as an empty feed.
        ASSERT_FALSE(bytes.empty());
        // Pre-filled with a value no row expects. Every row, including those expecting "",
        // therefore shows that ParseFeed wrote the title rather than leaving it.
        std::string title = "caller's title";
        std::vector<Episode> episodes;
        FetchDiagnostics d;
        // The return value is expected to be true exactly when at least one episode was kept. Rows
        // with item tags but no playable items must return false.
        EXPECT_EQ(ParseFeed(bytes, kBase, title, episodes, &d), c.kept > 0);
        EXPECT_EQ(title, c.channelTitle);
        EXPECT_EQ(d.itemTags, c.itemTags);
        EXPECT_EQ(d.episodesExtracted, c.kept);
        // An ASSERT here, so that front() and back() below are only reached when the vector holds
        // exactly the expected number of episodes.
        ASSERT_EQ(static_cast<int>(episodes.size()), c.kept);
        for (const Episode& e : episodes) {
            // Whatever the feed's encoding, what comes out is text a screen reader can speak.
            EXPECT_EQ(e.title.find("\xEF\xBF\xBD"), std::string::npos) << e.title;
            EXPECT_EQ(e.description.find("\xEF\xBF\xBD"), std::string::npos);
            // Relative and upper-case enclosures must already have been resolved and normalised,
            // so every kept URL begins with a lower-case http or https scheme.
            EXPECT_TRUE(e.enclosureUrl.starts_with("http://") ||
                        e.enclosureUrl.starts_with("https://"));
        }
        // Rows with nothing kept end here, before their nullptr fields would be compared against
        // std::string.
        if (c.kept == 0) continue;
        EXPECT_EQ(episodes.front().title, c.firstTitle);
        EXPECT_EQ(episodes.front().enclosureUrl, c.firstEnclosure);
        EXPECT_EQ(episodes.front().durationSeconds, c.firstDuration);
        // Compared even when empty, so a feed with no chapters element must leave chaptersUrl
        // empty.
        EXPECT_EQ(episodes.front().chaptersUrl, c.firstChapters);
        // Only multi-item rows set lastTitle. Comparing both ends checks that document order is
        // kept across the whole feed.
        if (c.lastTitle) {
            EXPECT_EQ(episodes.back().title, c.lastTitle);
            EXPECT_EQ(episodes.back().durationSeconds, c.lastDuration);
        }
    }
}

TEST(FeedFixtures, LegacyEncodingsBecomeTheirLetters) {
    // The same title and episodes are reused across two parses. Only the return value and state
    // after each call are checked.
    std::string title;
    std::vector<Episode> episodes;
    // Declared and really ISO-8859-1.
    ParseFeed(Fixture("totem_chyz_iso8859-1_podcast.xml"), kBase, title, episodes);
    ASSERT_EQ(episodes.size(), 3u);
    // The accented letter is a single Latin-1 byte in the file. It must come out as the two-byte
    // UTF-8 form of U+00E9.
    EXPECT_EQ(episodes[0].pubDate, "03 d\u00e9cembre");
    // Declared UTF-8 with one Windows-1252 apostrophe (0x92) among real UTF-8 text.
    const std::string tennis = Fixture("totem_tennisabstract_cp1252_bytes_in_utf8.rss");
    // Confirms that the fixture really holds the raw 0x92 byte. Without it, the check below would
    // pass without testing the mixed-encoding path.
    ASSERT_NE(tennis.find('\x92'), std::string::npos);
    ParseFeed(tennis, kBase, title, episodes);
    bool sawQuote = false;
    for (const Episode& e : episodes) {
        // 0x92 is the right single quotation mark U+2019 in Windows-1252. Finding it in any
        // description shows that the stray byte was mapped by that table while the surrounding
        // UTF-8 was left alone.
        sawQuote = sawQuote || e.description.find("\u2019") != std::string::npos;
    }
    EXPECT_TRUE(sawQuote);
    // The channel's own title, not that of its image, which comes first.
    EXPECT_EQ(title, "The Tennis Abstract Podcast");
    // An undeclared legacy code page is read byte for byte: no replacement characters.
    std::vector<Episode> none;
    std::string t;
    FetchDiagnostics d;
    ParseFeed(Fixture("feedparser_windows1255_undeclared.xml"), kBase, t, none, &d);
    // Only the item count is checked here. The table row for this file records that its single
    // item yields no episode.
    EXPECT_EQ(d.itemTags, 1);
}

TEST(FeedFixtures, HtmlDescriptionInCdataBecomesPlainText) {
    std::string title;
    std::vector<Episode> episodes;
    ParseFeed(Fixture("podcastparser_html_in_description_cdata.rss"), kBase, title, episodes);
    ASSERT_EQ(episodes.size(), 1u);
    // The description keeps its markup and the spaces around it, taken literally from CDATA.
    // Converting it to text is a separate call.
    EXPECT_EQ(episodes[0].description, " <h1>This is a <em>test</em></h1> ");
    // Tags are removed while the surrounding spaces stay. Neither h1 nor em adds a line break.
    EXPECT_EQ(HtmlToText(episodes[0].description), " This is a test ");
}

}  // namespace
}  // namespace corvellum
