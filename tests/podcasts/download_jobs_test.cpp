// Naming of episode downloads: sanitised names, extensions, numbering, skipping, feed folders.
#include "podcasts/download_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

Episode Ep(const std::string& title, const std::string& url) {
    Episode e;
    e.title = title;
    e.enclosureUrl = url;
    return e;
}

TEST(DownloadNames, SanitiseAndExtension) {
    struct NameCase {
        const char* title;
        const char* name;
    } const names[] = {
        {"A/B: C?", "A_B_ C_"},
        {"...", ""},
        {"Ends with dots. . ", "Ends with dots"},
        {"tab\tand\nline\x7f", "tab_and_line_"},
        {"a*b\"c<d>e|f\\g", "a_b_c_d_e_f_g"},
        {"Caf\u00e9 \u6e38\u620f", "Caf\u00e9 \u6e38\u620f"},
    };
    for (const auto& c : names) EXPECT_EQ(SanitizeFileName(c.title), c.name) << c.title;
    // Cut at a character boundary, never inside a multi-byte character.
    EXPECT_EQ(SanitizeFileName("\u00e9\u00e9\u00e9", 5), "\u00e9\u00e9");

    struct ExtCase {
        const char* url;
        const char* ext;
    } const exts[] = {
        {"https://h/play?id=5", ".mp3"},   {"https://h/ep.m4a?x=1", ".m4a"},
        {"https://h/ep.OGG#t=10", ".OGG"}, {"https://h/dir.v2/file", ".mp3"},
        {"https://h/ep.mp3/", ".mp3"},     {"https://h/ep.toolongextension", ".mp3"},
        {"https://h/ep.m p3", ".mp3"},     {"https://h/ep.mp3;jsessionid=1", ".mp3"},
        {"https://h/a.b.opus", ".opus"},   {"https://h/ep.", ".mp3"},
        {"https://h/ep.%2e%2e", ".mp3"},
    };
    for (const auto& c : exts) EXPECT_EQ(UrlExtension(c.url), c.ext) << c.url;
}

TEST(BuildDownloadJobs, NumbersSkipsAndFolders) {
    test::TempDir dir;
    // Two episodes of one title in an empty folder.
    DownloadPlan plan = BuildDownloadJobs(
        {Ep("Intro", "https://h/1.mp3"), Ep("Intro", "https://h/2.mp3"), Ep("No audio", "")},
        dir.path(), false, nullptr);
    ASSERT_EQ(plan.jobs.size(), 2u);
    EXPECT_EQ(plan.jobs[0].path, dir / "Intro.mp3");
    EXPECT_EQ(plan.jobs[1].path, dir / "Intro (2).mp3");
    EXPECT_EQ(plan.jobs[1].url, "https://h/2.mp3");
    EXPECT_EQ(plan.jobs[1].title, "Intro");
    EXPECT_EQ(plan.skipped, 1);

    // With Intro.mp3 on disk both are taken as downloaded.
    test::WriteFile(dir / "Intro.mp3", "x");
    plan = BuildDownloadJobs({Ep("Intro", "https://h/1.mp3"), Ep("Intro", "https://h/2.mp3")},
                             dir.path(), false, nullptr);
    EXPECT_TRUE(plan.jobs.empty());
    EXPECT_EQ(plan.skipped, 2);

    // A name already pending or running in the manager is numbered, past names on disk.
    test::WriteFile(dir / "Talk (2).mp3", "x");
    plan = BuildDownloadJobs({Ep("Talk", "https://h/t.mp3"), Ep("...", "https://h/x")}, dir.path(),
                             false, nullptr, {dir / "Talk.mp3"});
    ASSERT_EQ(plan.jobs.size(), 2u);
    EXPECT_EQ(plan.jobs[0].path, dir / "Talk (3).mp3");
    EXPECT_EQ(plan.jobs[1].path, dir / "episode.mp3");

    // Numbers go on past names on disk and past those given in this call.
    test::WriteFile(dir / "Same (3).mp3", "x");
    plan = BuildDownloadJobs({Ep("Same", "https://h/s1"), Ep("Same", "https://h/s2"),
                              Ep("Same", "https://h/s3"), Ep("Same", "https://h/s4")},
                             dir.path(), false, nullptr);
    ASSERT_EQ(plan.jobs.size(), 4u);
    EXPECT_EQ(plan.jobs[1].path, dir / "Same (2).mp3");
    EXPECT_EQ(plan.jobs[2].path, dir / "Same (4).mp3");
    EXPECT_EQ(plan.jobs[3].path, dir / "Same (5).mp3");

    // A very long title stays within a file name's 255 bytes, with room for numbering and .part.
    std::string longTitle;
    for (int i = 0; i < 200; ++i) longTitle += "\u00e9";
    plan = BuildDownloadJobs({Ep(longTitle, "https://h/a.flac"), Ep(longTitle, "https://h/b.flac")},
                             dir.path(), false, nullptr);
    ASSERT_EQ(plan.jobs.size(), 2u);
    for (const DownloadJob& job : plan.jobs) {
        EXPECT_LE(job.path.filename().string().size() + 5, 255u);
        EXPECT_EQ(job.path.extension(), ".flac");
    }

    // Organised by feed: the podcast's sanitised name is the folder, created here.
    const std::string podcast = "News: Daily.";
    plan = BuildDownloadJobs({Ep("Monday", "https://h/m.mp3")}, dir.path(), true, &podcast);
    ASSERT_EQ(plan.jobs.size(), 1u);
    EXPECT_EQ(plan.jobs[0].path, dir / "News_ Daily" / "Monday.mp3");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "News_ Daily"));
    // No podcast name, or one that sanitises to nothing: the downloads folder itself.
    const std::string dots = "..";
    plan = BuildDownloadJobs({Ep("Tuesday", "https://h/t.mp3")}, dir.path(), true, &dots);
    EXPECT_EQ(plan.jobs[0].path, dir / "Tuesday.mp3");
}

}  // namespace
}  // namespace corvellum
