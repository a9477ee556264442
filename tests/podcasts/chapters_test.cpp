// Chapter documents: the fixtures, strings holding braces, missing fields, and the fetch.
#include "podcasts/chapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

// Fixtures are read from the directory given by the CORVELLUM_FIXTURES_DIR macro, under its
// chapters subfolder.
std::string Fixture(const std::string& name) {
    return test::ReadFile(std::string(CORVELLUM_FIXTURES_DIR) + "/chapters/" + name);
}

// Each fixture is checked at its first, second and last chapter, plus its total count, so a
// chapter dropped or added anywhere in the document is caught.
TEST(Chapters, EveryFixtureInDocumentOrder) {
    struct Case {
        const char* file;
        std::size_t count;
        double secondStart;
        const char* secondTitle;
        double lastStart;
        const char* lastTitle;
        const char* firstTitle;
    } const cases[] = {
        {"cdspill_Outrun_chapters.json", 57, 41.97, "Velkommen til cd SPILL", 5579.617,
         "Neste episode", "Intro"},
        {"cdspill_paske2026_chapters_with_img.json", 68, 261.378, "Oppgave 1", 4108.586,
         "Shoutouts til bidragsytere", "Aleksikons p\u00e5skelabyrint 2026"},
        {"podcastnamespace_example.json", 9, 168, "Hearing Aids", 6089, "Outro", "Intro"},
        {"podcastnamespace_exampleComplex.json", 11, 168, "Hearing Aids", 6089, "Outro", "Intro"},
    };
    // SCOPED_TRACE labels every failure inside the loop with the fixture's file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<Chapter> chapters;
        ASSERT_TRUE(ParseChapters(Fixture(c.file), chapters));
        ASSERT_EQ(chapters.size(), c.count);
        EXPECT_EQ(chapters[0].start, 0);
        EXPECT_EQ(chapters[0].title, c.firstTitle);
        EXPECT_DOUBLE_EQ(chapters[1].start, c.secondStart);
        EXPECT_EQ(chapters[1].title, c.secondTitle);
        EXPECT_DOUBLE_EQ(chapters.back().start, c.lastStart);
        EXPECT_EQ(chapters.back().title, c.lastTitle);
        // Starting from 1, each start time is compared with the one before it, so the parsed list
        // never goes back in time.
        for (std::size_t i = 1; i < chapters.size(); ++i) {
            EXPECT_GE(chapters[i].start, chapters[i - 1].start);
        }
    }
}

// The JSON is built to defeat a naive scan: braces and brackets inside titles, a nested location
// object with its own "title", escaped quotes, a surrogate pair, and an "after" array whose object
// must not become a chapter.
TEST(Chapters, BracesInStringsAndOddObjects) {
    std::vector<Chapter> chapters;
    ASSERT_TRUE(ParseChapters(
        R"({"version":"1.2.0","title":"Show {special}","chapters":[
            {"startTime": 0, "title": "Open {brace"},
            {"title": "No time \"quoted\" \u00e9\ud83d\ude00"},
            {"startTime": 12.5, "title": "]} close", "location": {"name": "x", "title": "inner"}},
            {"startTime": "30", "title": "String time"}
          ], "after": [{"startTime": 99, "title": "not a chapter"}]})",
        chapters));
    ASSERT_EQ(chapters.size(), 4u);
    EXPECT_EQ(chapters[0].title, "Open {brace");
    // A chapter with no startTime is kept, and it starts at 0.
    EXPECT_EQ(chapters[1].start, 0);
    // The JSON surrogate pair must decode to a single code point in UTF-8, not to two separate
    // halves.
    EXPECT_EQ(chapters[1].title, "No time \"quoted\" \u00e9\U0001F600");
    EXPECT_EQ(chapters[2].start, 12.5);
    // The nested location "title" did not replace the chapter's own title.
    EXPECT_EQ(chapters[2].title, "]} close");
    // A startTime given as the string "30" is read as the number 30.
    EXPECT_EQ(chapters[3].start, 30);

    // An empty chapters array is reported as failure, just like malformed input.
    EXPECT_FALSE(ParseChapters(R"({"chapters":[]})", chapters));
    EXPECT_FALSE(ParseChapters(R"({"chapters":[{"startTime":1,"title":"unterminated)", chapters));
    EXPECT_FALSE(ParseChapters("not json", chapters));
    EXPECT_FALSE(ParseChapters("", chapters));
    // chapters held four entries before these calls, so a failing parse leaves the vector cleared.
    EXPECT_TRUE(chapters.empty());
}

// The server answers only /ch.json; any other target gets a 404, which LoadChapters reports as
// false.
TEST(Chapters, LoadsFromTheNetwork) {
    test::LocalHttpServer server([](const test::HttpRequest& req, test::HttpConnection& conn) {
        if (req.target == "/ch.json") {
            conn.Respond(200, R"({"chapters":[{"startTime":5,"title":"A"}]})");
        } else {
            conn.Respond(404, "nope");
        }
    });
    std::vector<Chapter> chapters;
    ASSERT_TRUE(LoadChapters(server.Url("/ch.json"), chapters));
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(chapters[0].start, 5);
    EXPECT_FALSE(LoadChapters(server.Url("/gone.json"), chapters));
    EXPECT_FALSE(LoadChapters("", chapters));
}

}  // namespace
}  // namespace corvellum
