// The Podcasts dialog's rules without the window: rows, marks, moves, the queue, credentials and
// request generations.
#include "podcasts/podcast_rows.h"

#include <gtest/gtest.h>

#include "i18n/translate.h"

namespace corvellum {
namespace {

TEST(PodcastRows, DateLabelCutsRfc822DatesOnly) {
    struct Case {
        const char* pubDate;
        const char* label;
    } cases[] = {
        {"Mon, 06 May 2024 07:30:00 GMT", " (06 May 2024)"},
        {"2024-05-06T07:30:00Z", ""},            // no comma
        {"Mon, 06 May 2024", " (06 May 2024)"},  // the comma 13 characters before the end
        {"Mon, 06 May 202", ""},                 // 12: too short
        {"Mon,", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EpisodeDateLabel(c.pubDate), c.label) << c.pubDate;
}

TEST(PodcastRows, SnippetStripsTagsEntitiesAndCutsLongText) {
    EXPECT_EQ(EpisodeSnippet("<p>\n\t Tom &amp; Jerry&nbsp;&lt;live&gt; &quot;x&quot;</p>"),
              "Tom & Jerry <live> \"x\"");
    EXPECT_EQ(EpisodeSnippet("<p> </p>\r\n"), "");
    // Entities are replaced in turn, "&amp;" first, so "&amp;lt;" ends as "<".
    EXPECT_EQ(EpisodeSnippet("a &amp;lt; b"), "a < b");
    // An unclosed tag ends the text.
    EXPECT_EQ(EpisodeSnippet("kept <a href"), "kept ");

    const std::string plain(200, 'a');
    EXPECT_EQ(EpisodeSnippet(plain), std::string(147, 'a') + "...");
    EXPECT_EQ(EpisodeSnippet(std::string(150, 'b')), std::string(150, 'b'));
    // Counted in UTF-16 units, never cutting a character in two.
    std::string accents;
    for (int i = 0; i < 151; ++i) accents += "\xC3\xA9";
    std::string expected;
    for (int i = 0; i < 147; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(EpisodeSnippet(accents), expected + "...");
}

TEST(PodcastRows, ListeningMarks) {
    SetLanguage("en");
    struct Case {
        double position;
        int duration;
        const char* mark;
    } cases[] = {
        {0.0, 3600, ""},
        {-1.0, 3600, ""},
        {10.0, 0, "(started)"},
        {3570.0, 3600, "(played)"},
        {3600.0, 3600, "(played)"},
        {2210.0, 3600, "(23:10 left)"},
        {5.0, 7200, "(1:59:55 left)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListeningMark(c.position, c.duration), c.mark) << c.position << "/" << c.duration;
    }
}

TEST(PodcastRows, RowJoinsTitleDateMarkAndSnippet) {
    SetLanguage("en");
    Episode episode;
    episode.title = "Episode 3";
    episode.pubDate = "Tue, 07 May 2024 08:00:00 +0000";
    episode.description = "<b>Show</b> notes";
    episode.durationSeconds = 1800;
    EXPECT_EQ(EpisodeRow(episode, 0.0), "Episode 3 (07 May 2024) - Show notes");
    EXPECT_EQ(EpisodeRow(episode, 1790.0), "Episode 3 (07 May 2024) (played) - Show notes");
    episode.description.clear();
    episode.pubDate.clear();
    EXPECT_EQ(EpisodeRow(episode, 600.0), "Episode 3 (20:00 left)");
}

TEST(PodcastRows, MoveTexts) {
    BuildStringTable();
    SetLanguage("en");
    const std::string above = "Alpha";
    EXPECT_EQ(MoveText("Beta", &above), "Beta moved below Alpha");
    EXPECT_EQ(MoveText("Beta", nullptr), "Beta moved to top");
    EXPECT_EQ(FillNumbers("Downloading %d episodes, %d skipped", {3, 1}),
              "Downloading 3 episodes, 1 skipped");
    SetLanguage("fr");
    EXPECT_EQ(MoveText("Beta", nullptr), "Beta déplacé en tête");
    SetLanguage("en");
}

TEST(PodcastRows, QueueKeepsListOrderAndTiesChaptersToTheirEpisode) {
    std::vector<Episode> episodes(4);
    for (int i = 0; i < 4; ++i) {
        episodes[i].title = "E" + std::to_string(i);
        episodes[i].enclosureUrl = "http://h/e" + std::to_string(i) + ".mp3";
    }
    episodes[1].chaptersUrl = "http://h/c1.json";
    episodes[3].chaptersUrl = "http://h/c3.json";
    episodes[2].enclosureUrl.clear();  // nothing to play

    const EpisodeQueue queue = BuildEpisodeQueue(episodes, {0, 1, 2, 3, 9, -1});
    EXPECT_EQ(queue.urls,
              (std::vector<std::string>{"http://h/e0.mp3", "http://h/e1.mp3", "http://h/e3.mp3"}));
    // The first queued episode has no chapters; the others still keep theirs.
    EpisodeChapterLinks links;
    links.add(queue.chapterDocuments);
    EXPECT_EQ(links.documentFor("http://h/e0.mp3"), "");
    EXPECT_EQ(links.documentFor("http://h/e1.mp3"), "http://h/c1.json");
    EXPECT_EQ(links.documentFor("http://h/e3.mp3"), "http://h/c3.json");
    // A later queue replaces a link of the same episode and keeps the rest.
    links.add({{"http://h/e1.mp3", "http://h/new.json"}});
    EXPECT_EQ(links.documentFor("http://h/e1.mp3"), "http://h/new.json");
    EXPECT_EQ(links.documentFor("http://h/e3.mp3"), "http://h/c3.json");
}

TEST(PodcastRows, CredentialsLeaveTheStoredAddress) {
    struct Case {
        const char* typed;
        const char* url;
        const char* user;
        const char* password;
    } cases[] = {
        {"https://ann:s3cret@host.example/feed.xml", "https://host.example/feed.xml", "ann",
         "s3cret"},
        {"http://ann%40mail:p%3Aw@127.0.0.1:8080/f?a=b@c", "http://127.0.0.1:8080/f?a=b@c",
         "ann@mail", "p:w"},
        {"https://token@host/feed", "https://host/feed", "token", ""},
        {"https://host/path@x/feed.xml", "https://host/path@x/feed.xml", "", ""},
        {"host/feed.xml", "host/feed.xml", "", ""},
    };
    for (const Case& c : cases) {
        const FeedAddress address = SplitFeedCredentials(c.typed);
        EXPECT_EQ(address.url, c.url) << c.typed;
        EXPECT_EQ(address.userName, c.user) << c.typed;
        EXPECT_EQ(address.password, c.password) << c.typed;
    }
}

TEST(PodcastRows, DownloadStatusOnRequest) {
    SetLanguage("en");
    std::map<int, DownloadProgress> running;
    EXPECT_EQ(DownloadStatusText(running, 0), "No downloads running");
    EXPECT_EQ(DownloadStatusText(running, 2), "2 waiting");
    running[7] = {7, "Mountain Echoes", 450, 1000};
    running[3] = {3, "Live", 5u << 20, 0};  // no length announced
    EXPECT_EQ(DownloadStatusText(running, 1), "Live 5 MB, Mountain Echoes 45%, 1 waiting");
    running[7].received = running[7].total = 0;  // nothing known yet: 0 bytes so far
    running.erase(3);
    EXPECT_EQ(DownloadStatusText(running, 0), "Mountain Echoes 0 MB");
}

TEST(PodcastRows, RequestGenerationsDropOlderAndClosedResults) {
    RequestGenerations requests;
    const auto first = requests.begin(RequestGenerations::kEpisodes);
    const auto search = requests.begin(RequestGenerations::kSearch);
    const auto second = requests.begin(RequestGenerations::kEpisodes);
    EXPECT_FALSE(requests.isCurrent(RequestGenerations::kEpisodes, first));
    EXPECT_TRUE(requests.isCurrent(RequestGenerations::kEpisodes, second));
    // Another kind of request does not replace a running load.
    EXPECT_TRUE(requests.isCurrent(RequestGenerations::kSearch, search));
    EXPECT_FALSE(requests.isCurrent(RequestGenerations::kPreview, 0));
    requests.invalidateAll();
    EXPECT_FALSE(requests.isCurrent(RequestGenerations::kEpisodes, second));
    EXPECT_FALSE(requests.isCurrent(RequestGenerations::kSearch, search));
}

}  // namespace
}  // namespace corvellum
