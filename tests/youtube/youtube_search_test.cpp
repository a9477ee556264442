// YouTube search: pasted addresses, the value scanner (escapes, numbers, entities), the Data API
// against recorded answers on a local server, yt-dlp's search and paging through a fake yt-dlp,
// and the paging state that drops late or doubled pages.
#include "youtube/youtube_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
    return test::ReadFile(fs::path(CORVELLUM_FIXTURES_DIR) / "api/youtube" / name);
}

// Each row gives the pasted text and the expected ok flag, id, playlist flag and channel flag.
// Where a watch address also carries list=, the list id wins and the address counts as a playlist.
// Query strings and fragments after an id are not part of the id.
TEST(YouTubeUrlTest, RecognisesEachKindOfAddress) {
    struct Case {
        const char* text;
        bool ok;
        const char* id;
        bool playlist;
        bool channel;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLabc_-1&index=2", true, "PLabc_-1",
         true, false},
        {"https://youtu.be/dQw4w9WgXcQ?t=42", true, "dQw4w9WgXcQ", false, false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ#t=1m", true, "dQw4w9WgXcQ", false, false},
        {"https://www.youtube.com/@SomeChannel/videos", true, "SomeChannel", false, true},
        {"https://www.youtube.com/channel/UCxRULEz6kS0PMxCzOY25GhQ?x=1", true,
         "UCxRULEz6kS0PMxCzOY25GhQ", false, true},
        {"lo-fi beats to study", false, "", false, false},
        // Ids end up in file names: traversal and odd characters are refused, not cleaned.
        {"https://www.youtube.com/watch?v=../../etc", false, "../../etc", false, false},
        {"https://youtu.be/a.b", false, "a.b", false, false},
        {"https://www.youtube.com/watch?v=&x", false, "", false, false},
    };
    // SCOPED_TRACE names the failing row, because one loop checks every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const YouTubeUrl url = ParseYouTubeUrl(c.text);
        EXPECT_EQ(url.ok, c.ok);
        EXPECT_EQ(url.id, c.id);
        EXPECT_EQ(url.isPlaylist, c.playlist);
        EXPECT_EQ(url.isChannel, c.channel);
    }
    // 64 characters is the longest id accepted; one more is refused.
    EXPECT_TRUE(IsValidYouTubeId(std::string(64, 'a')));
    EXPECT_FALSE(IsValidYouTubeId(std::string(65, 'a')));
}

TEST(YouTubeTextTest, UrlEncodeKeepsOnlyTheUnreservedBytes) {
    // é is encoded as its two UTF-8 bytes, and the space becomes %20 rather than a plus sign.
    EXPECT_EQ(UrlEncode("Café au lait"), "Caf%C3%A9%20au%20lait");
    // Of the punctuation here, only - . _ ~ pass through; the / + & = that would split a query are
    // escaped.
    EXPECT_EQ(UrlEncode("a-b.c_d~e/f+g&h=i"), "a-b.c_d~e%2Ff%2Bg%26h%3Di");
    EXPECT_EQ(UrlEncode(""), "");
}

// The lines mix CRLF and LF endings, a truncated object, a plain text line, an id with forbidden
// characters and an empty title. The last four produce no result, so three of the seven lines
// survive.
TEST(YouTubeTextTest, YtdlpLinesDecodeEscapesAndReadNumbersAsTime) {
    const std::string lines =
        R"({"id": "abc", "title": "Caf\u00e9 \"live\"\nat \ud83d\ude00 \u65e5\u672c", )"
        R"("channel": null, "uploader": "a\/b", "duration": 212.0})"
        "\r\n"
        R"({"video_id": "d-1", "fulltitle": "Long", "duration": 3725})"
        "\n"
        R"({"id": "huge", "title": "Huge", "duration": 1e30})"
        "\n"
        R"({"id": "cut", "title": "cut off)"
        "\nnot json\n"
        R"({"id": "bad id!", "title": "Bad"})"
        "\n"
        R"({"id": "notitle", "title": ""})";
    const std::vector<YouTubeResult> results = ParseYtdlpJsonLines(lines);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].videoId, "abc");
    EXPECT_EQ(results[0].title, "Café \"live\" at 😀 日本");
    EXPECT_EQ(results[0].channel, "a/b");  // null is not a name: the next key is taken
    // Durations given as numbers are turned into clock text: 212.0 is 3*60+32, so 3:32.
    EXPECT_EQ(results[0].duration, "3:32");
    EXPECT_EQ(results[1].videoId, "d-1");
    EXPECT_EQ(results[1].title, "Long");
    // 3725 seconds is 1*3600 + 2*60 + 5, so hours appear and minutes get two digits: 1:02:05.
    EXPECT_EQ(results[1].duration, "1:02:05");
    EXPECT_EQ(results[2].videoId, "huge");
    // A duration too large to show yields an empty string, but the entry itself is kept.
    EXPECT_EQ(results[2].duration, "");
}

TEST(YouTubeTextTest, HtmlEntitiesAreDecodedOnce) {
    // Decoding happens in a single pass, so &amp;lt; yields the text &lt; and not <.
    EXPECT_EQ(DecodeHtmlEntities("World&#39;s &amp; &quot;best&quot; &lt;3 &#x263A; &amp;lt;"),
              "World's & \"best\" <3 ☺ &lt;");
    // A bare ampersand, an unknown name and a numeric entity naming a surrogate code point are all
    // left exactly as written.
    EXPECT_EQ(DecodeHtmlEntities("AT&T & co; &bogus; &#xD800; &"), "AT&T & co; &bogus; &#xD800; &");
}

TEST(YouTubeApiTest, ReadsTheRecordedAnswers) {
    std::vector<YouTubeResult> results;
    std::string token;
    ASSERT_TRUE(
        ParseApiSearchAnswer(Fixture("youtube_search_keywords_page1.json"), results, token));
    // The answer's next-page token is handed back through the out-parameter.
    EXPECT_EQ(token, "CBkQAA");
    ASSERT_EQ(results.size(), 25u);
    EXPECT_EQ(results[0].videoId, "gQ_1zX-F_No");
    EXPECT_EQ(results[0].title, "SURFING HAWAII’S BEST WAVE WITH MY GIRLFRIEND (PIPELINE)");
    EXPECT_EQ(results[0].channel, "Jamie O'Brien");
    // Search answers from the API carry no durations, so the field stays empty.
    EXPECT_TRUE(results[0].duration.empty());
    bool sawAmp = false;
    bool sawApostrophe = false;
    // Titles in this fixture arrive HTML-escaped, and none may still hold an entity after parsing.
    for (const YouTubeResult& r : results) {
        EXPECT_EQ(r.title.find("&amp;"), std::string::npos) << r.title;
        EXPECT_EQ(r.title.find("&#39;"), std::string::npos) << r.title;
        sawAmp |= r.title == "SURFING PERFECT PIPE & BACKDOOR || SUNRISE SHACK!";
        sawApostrophe |= r.title == "World's best surfing 2017";
    }
    EXPECT_TRUE(sawAmp);
    EXPECT_TRUE(sawApostrophe);

    results.clear();
    // An answer whose items lack video ids counts as a failure and adds no results.
    EXPECT_FALSE(
        ParseApiSearchAnswer(Fixture("youtube_search_channels_no_videoid.json"), results, token));
    EXPECT_TRUE(results.empty());
    // An error body fails too, and it clears any token left over from the earlier call.
    EXPECT_FALSE(ParseApiSearchAnswer(R"({"error": {"code": 403}})", results, token));
    EXPECT_TRUE(token.empty());
}

TEST(YouTubeApiTest, UrlEncodesTheQueryAndThePageToken) {
    // The trailing slash on the base does not produce a double slash. The query and the page token
    // are both percent-encoded, so the token's & and = cannot add parameters.
    EXPECT_EQ(YouTubeApiSearchUrl("http://127.0.0.1:9/", "K3y", "a b", "CB&x=1"),
              "http://127.0.0.1:9/youtube/v3/search?part=snippet&type=video&maxResults=25"
              "&q=a%20b&key=K3y&pageToken=CB%26x%3D1");
}

// yt-dlp output lines the fake prints, as yt-dlp writes them: \u escapes, numeric durations,
// warnings between the objects.
class YouTubeSearchTest : public ::testing::Test {
  protected:
    // The fake yt-dlp appends its whole argument line to calls and takes the count N from a
    // ytsearchN: argument. A playlist address makes it print playlist.jsonl and stop. Otherwise it
    // caps N at the number in the limit file, prints a warning line, then prints N CRLF-ended
    // objects with ids vid000, vid001 and so on.
    void SetUp() override {
        const fs::path fake = dir_ / "yt-dlp";
        test::WriteFile(
            fake,
            "#!/bin/sh\n"
            "dir=$(dirname \"$0\")\n"
            "printf '%s\\n' \"$*\" >> \"$dir/calls\"\n"
            "n=0\n"
            "for a in \"$@\"; do case \"$a\" in\n"
            "  ytsearch*) s=${a#ytsearch}; n=${s%%:*} ;;\n"
            "  *playlist?list=*) cat \"$dir/playlist.jsonl\"; exit 0 ;;\n"
            "esac; done\n"
            "limit=$(cat \"$dir/limit\")\n"
            "[ \"$n\" -gt \"$limit\" ] && n=$limit\n"
            "echo 'WARNING: [youtube] falling back'\n"
            "i=0\n"
            "while [ $i -lt $n ]; do\n"
            "  printf '{\"_type\": \"url\", \"id\": \"vid%03d\", \"title\": \"Caf\\\\u00e9 %d\", "
            "\"channel\": \"Chan\", \"duration\": 212.0}\\r\\n' $i $i\n"
            "  i=$((i+1))\n"
            "done\n");
        // The fake must be executable, or the search code cannot start it.
        chmod(fake.c_str(), 0755);
        SetYtdlpPath(fake.string());
        // A limit of 0 makes yt-dlp searches return nothing unless a test raises it.
        SetLimit(0);
        // The API goes to the local server, so API calls never leave the machine.
        state_.apiBase = server_.Url("");
        state_.webBase = "https://www.youtube.com";
    }
    void TearDown() override { SetYtdlpPath(""); }

    void SetLimit(int limit) { test::WriteFile(dir_ / "limit", std::to_string(limit) + "\n"); }
    std::string Calls() { return test::ReadFile(dir_ / "calls"); }

    // The search as the dialog runs it: the request copied out, the outcome applied.
    bool Search(std::string_view query, bool playlist = false) {
        return state_.Apply(RunYouTubeSearch(state_.BeginSearch(query, playlist)));
    }
    // BeginMore returns nothing when there is no page to load; the search then does not run and
    // More reports false.
    bool More() {
        auto request = state_.BeginMore();
        return request && state_.Apply(RunYouTubeSearch(*request));
    }

    test::TempDir dir_;
    // The fake server picks its answer from the request target. q=channels gets items without
    // video ids. q=quota, or the third page's token, gets a 403. The second page's token gets page
    // two, and anything else gets page one.
    test::LocalHttpServer server_{[](const test::HttpRequest& request, test::HttpConnection& c) {
        const std::string& target = request.target;
        if (target.find("q=channels") != std::string::npos) {
            c.Respond(200, Fixture("youtube_search_channels_no_videoid.json"));
        } else if (target.find("q=quota") != std::string::npos ||
                   target.find("pageToken=CDIQAA") != std::string::npos) {
            c.Respond(403, R"({"error": {"code": 403, "message": "quotaExceeded"}})");
        } else if (target.find("pageToken=CBkQAA") != std::string::npos) {
            c.Respond(200, Fixture("youtube_search_keywords_page2_prevtoken.json"));
        } else {
            c.Respond(200, Fixture("youtube_search_keywords_page1.json"));
        }
    }};
    YouTubeSearchState state_;
};

TEST_F(YouTubeSearchTest, ApiPagesFollowTheTokenUntilTheApiFails) {
    // With a key set, the first page comes from the API rather than yt-dlp.
    state_.apiKey = "secret-key";
    ASSERT_TRUE(Search("surfing hawaii"));
    ASSERT_EQ(state_.results().size(), 25u);
    EXPECT_EQ(state_.nextPageToken(), "CBkQAA");
    ASSERT_TRUE(More());
    ASSERT_EQ(state_.results().size(), 50u);
    EXPECT_EQ(state_.results()[25].videoId, "-2IlD-x8wvY");
    EXPECT_EQ(state_.results()[25].title, "Hawaiian Summer Surfing");
    EXPECT_EQ(state_.nextPageToken(), "CDIQAA");
    // The third page fails: an API token never leads to yt-dlp, and the paging ends.
    SetLimit(100);
    // Applying a failed page still counts as handled: the results stay at 50, and the token is
    // cleared so paging stops.
    EXPECT_TRUE(More());
    EXPECT_EQ(state_.results().size(), 50u);
    EXPECT_TRUE(state_.nextPageToken().empty());
    EXPECT_FALSE(state_.HasMore());
    EXPECT_TRUE(Calls().empty());

    const auto requests = server_.Requests();
    // Exactly three requests were made: page one, page two, and the refused page three.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target,
              "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=surfing%20hawaii"
              "&key=secret-key");
    EXPECT_NE(requests[1].target.find("&pageToken=CBkQAA"), std::string::npos);
}

TEST_F(YouTubeSearchTest, FirstPageFallsBackToYtdlpWhenTheApiHasNothing) {
    SetLimit(3);
    // Both API failures lead to the same result, three entries from yt-dlp. One is an answer with
    // no usable ids, the other a 403 quota error.
    for (const char* query : {"channels", "quota"}) {
        SCOPED_TRACE(query);
        state_.apiKey = "k";
        ASSERT_TRUE(Search(query));
        ASSERT_EQ(state_.results().size(), 3u);
        EXPECT_EQ(state_.results()[1].videoId, "vid001");
        EXPECT_EQ(state_.results()[1].title, "Café 1");
        EXPECT_EQ(state_.results()[1].channel, "Chan");
        EXPECT_EQ(state_.results()[1].duration, "3:32");
        // yt-dlp results carry no API token, so the fallback never returns to the API for later
        // pages.
        EXPECT_TRUE(state_.nextPageToken().empty());
    }
    // No key and no yt-dlp: nothing to search with.
    SetYtdlpPath("");
    state_.apiKey.clear();
    EXPECT_TRUE(Search("anything"));
    EXPECT_TRUE(state_.results().empty());
    // The final search sent no request, so the count is still the two made inside the loop.
    EXPECT_EQ(server_.RequestCount(), 2u);
}

TEST_F(YouTubeSearchTest, YtdlpPagesAskForFiftyMoreAndKeepOnlyNewIds) {
    // 37 entries are fewer than the 50 asked for, which shows the list is complete, so no more
    // pages are offered.
    SetLimit(37);
    ASSERT_TRUE(Search("few"));
    EXPECT_EQ(state_.results().size(), 37u);
    EXPECT_FALSE(state_.HasMore());

    SetLimit(120);
    ASSERT_TRUE(Search("many"));
    EXPECT_EQ(state_.results().size(), 50u);
    EXPECT_EQ(state_.nextPageToken(), "ytdlp");
    // Each further page asks yt-dlp for 50 more than before, then keeps only ids not yet shown.
    // Asking 100 gives vid000 to vid099, and the 50 new ones are appended.
    ASSERT_TRUE(More());
    EXPECT_EQ(state_.results().size(), 100u);
    EXPECT_EQ(state_.results()[50].videoId, "vid050");
    // Asking 150 when only 120 exist adds 20 new entries. Paging stays on because new ids still
    // arrived.
    ASSERT_TRUE(More());
    EXPECT_EQ(state_.results().size(), 120u);
    EXPECT_TRUE(state_.HasMore());
    // Nothing new in the next, longer answer: paging ends.
    ASSERT_TRUE(More());
    EXPECT_EQ(state_.results().size(), 120u);
    EXPECT_FALSE(state_.HasMore());
    EXPECT_FALSE(state_.BeginMore());

    // Every yt-dlp call begins with --ignore-config. The counts grow 50, 100, 150, 200 for the
    // repeated query, and no API request was made.
    EXPECT_EQ(Calls(),
              "--ignore-config --flat-playlist --dump-json ytsearch50:few\n"
              "--ignore-config --flat-playlist --dump-json ytsearch50:many\n"
              "--ignore-config --flat-playlist --dump-json ytsearch100:many\n"
              "--ignore-config --flat-playlist --dump-json ytsearch150:many\n"
              "--ignore-config --flat-playlist --dump-json ytsearch200:many\n");
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(YouTubeSearchTest, LatePagesOfAnOldSearchAndDoubledPagesAreDropped) {
    SetLimit(120);
    ASSERT_TRUE(Search("old"));
    // The request for the next page of "old" is taken out but not yet applied, as when a load is
    // still running.
    auto pending = state_.BeginMore();
    ASSERT_TRUE(pending);
    // "Load More" while the automatic load runs: no second request.
    EXPECT_FALSE(state_.BeginMore());
    YouTubeSearchOutcome late = RunYouTubeSearch(*pending);
    ASSERT_TRUE(late.ok);
    ASSERT_FALSE(late.results.empty());

    SetLimit(2);
    ASSERT_TRUE(Search("new"));
    // A new search has started since, so the late page from "old" is dropped and leaves the "new"
    // results untouched.
    EXPECT_FALSE(state_.Apply(late));
    EXPECT_EQ(state_.results().size(), 2u);
    EXPECT_EQ(state_.lastQuery(), "new");
    EXPECT_FALSE(state_.HasMore());

    // Start-up and exit empty everything, and an answer still on its way is dropped.
    const YouTubeSearchRequest request = state_.BeginSearch("again", false);
    // Reset empties the state, and the request begun before it is no longer accepted.
    state_.Reset();
    EXPECT_FALSE(state_.Apply(RunYouTubeSearch(request)));
    EXPECT_TRUE(state_.results().empty());
    EXPECT_TRUE(state_.lastQuery().empty());
}

TEST_F(YouTubeSearchTest, PlaylistListsEveryUsableEntryInOneRun) {
    // The fake prints this file for a playlist address. The ERROR line is not JSON. The ../../etc
    // id is refused, and the empty title is dropped, so two entries remain.
    test::WriteFile(dir_ / "playlist.jsonl",
                    "ERROR: [youtube] xyz: Private video\n"
                    "{\"id\": \"aaa\", \"title\": \"First \\u00fc\", \"uploader\": \"Up\", "
                    "\"duration_string\": \"1:05\", \"duration\": 65}\n"
                    "{\"id\": \"../../etc\", \"title\": \"Sneaky\"}\n"
                    "{\"id\": \"bbb\", \"fulltitle\": \"Second\", \"channel_id\": \"UC1\"}\n"
                    "{\"id\": \"ccc\", \"title\": \"\"}\n"
                    "\n");
    ASSERT_TRUE(Search("PLxyz", true));
    EXPECT_TRUE(state_.playlistMode());
    EXPECT_EQ(state_.playlistId(), "PLxyz");
    ASSERT_EQ(state_.results().size(), 2u);
    EXPECT_EQ(state_.results()[0].title, "First ü");
    EXPECT_EQ(state_.results()[0].channel, "Up");
    // duration_string is used as given here, next to the numeric duration.
    EXPECT_EQ(state_.results()[0].duration, "1:05");
    EXPECT_EQ(state_.results()[1].title, "Second");
    // Without channel or uploader, the entry's channel_id fills the channel field.
    EXPECT_EQ(state_.results()[1].channel, "UC1");
    // The whole playlist comes from one yt-dlp run, so nothing is left to page.
    EXPECT_FALSE(state_.HasMore());
    // The playlist id goes into a full playlist address on the web base, with no ytsearch
    // argument.
    EXPECT_EQ(Calls(),
              "--ignore-config --flat-playlist --dump-json "
              "https://www.youtube.com/playlist?list=PLxyz\n");
}

}  // namespace
}  // namespace corvellum
