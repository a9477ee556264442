// Reading release answers: which release counts, its version and commit, the archive for this
// machine and the checksum that vouches for it.
#include "updates/release_info.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

TEST(IsNewerVersionTest, ComparesDottedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // A leading v or V is dropped, missing parts count as zero (1.2 equals 1.2.0), and parts
    // compare as numbers (10 beats 9); 1.2-beta does not beat 1.2 while 1.2.x beats 1.1, and text
    // with no leading number is never newer.
    const Case cases[] = {
        {"1.3", "1.2", true},     {"1.2", "1.3", false},      {"V1.2.1", "1.2", true},
        {"v1.2.0", "1.2", false}, {"1.2", "1.2.0", false},    {"1.10", "1.9", true},
        {"2", "1.99.99", true},   {"1.2-beta", "1.2", false}, {"1.2.x", "1.1", true},
        {"", "0", false},         {"x1", "0.1", false},       {"10.0", "9.9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
}

TEST(ReleaseListTest, RealAnswerGivesEveryReleaseAndItsLinuxArchive) {
    // A saved release list; its five releases come back in the listed order, 2.15.2 first.
    const std::string json = test::ReadFile(std::string(CORVELLUM_FIXTURES_DIR) +
                                            "/api/github/github_releases_list_licensed.json");
    ASSERT_FALSE(json.empty());
    const std::vector<ReleaseInfo> releases = ParseReleaseList(json);
    ASSERT_EQ(releases.size(), 5u);
    EXPECT_EQ(releases[0].tag, "2.15.2");
    EXPECT_EQ(releases[4].tag, "2.3.0");
    // The machine is named in the x86_64 style, which matches the archive named x64.
    const std::optional<ReleaseAsset> archive = ChooseLinuxArchive(releases[0].assets, "x86_64");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->name, "licensed-2.15.2-linux-x64.tar.gz");
    EXPECT_NE(archive->url.find("/download/2.15.2/licensed-2.15.2-linux-x64.tar.gz"),
              std::string::npos);
    // Only an x64 Linux build and a macOS build: nothing fits an ARM machine.
    EXPECT_FALSE(ChooseLinuxArchive(releases[0].assets, "aarch64"));
}

TEST(ReleaseListTest, BracesInNotesDraftsAndPrereleasesDoNotMisleadTheChoice) {
    // A hand-built answer in which braces, brackets and escaped quotes inside strings, plus a
    // nested uploader object, must not end a release early; the first release is a draft and the
    // second a prerelease.
    const std::string json =
        R"([{"tag_name":"v9.0","draft":true,"prerelease":false,"body":"draft","assets":[{"name":"c-linux-x86_64.tar.gz","browser_download_url":"http://h/draft"}]},)"
        R"({"tag_name":"v8.0","draft":false,"prerelease":true,"body":"pre","assets":[]},)"
        R"({"tag_name":"v1.4","draft":false,"prerelease":false,)"
        R"("body":"Fixes } and { and \"}]\" in text\r\n**Version:** 1.5.2\r\nBuilt from commit 0123abcdef99",)"
        R"("assets":[{"name":"notes}.txt","browser_download_url":"http://h/n"},)"
        R"({"name":"c-1.5.2-linux-x86_64.tar.gz","browser_download_url":"http://h/good","uploader":{"login":"a}"}}]}])";
    const std::vector<ReleaseInfo> releases = ParseReleaseList(json);
    // Drafts and prereleases are still parsed; only NewestPublishedRelease passes them over.
    ASSERT_EQ(releases.size(), 3u);
    const std::optional<ReleaseInfo> newest = NewestPublishedRelease(releases);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->tag, "v1.4");
    // Both assets of v1.4 are kept, including the one with a brace in its name.
    EXPECT_EQ(newest->assets.size(), 2u);
    EXPECT_EQ(ReleaseVersion(*newest), "1.5.2");  // the notes' line wins over the older tag
    EXPECT_EQ(ReleaseCommit(*newest), "0123abcdef99");
    const std::optional<ReleaseAsset> archive = ChooseLinuxArchive(newest->assets, "x86_64");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->url, "http://h/good");
    // JSON cut off inside a string gives no release.
    EXPECT_FALSE(ParseRelease(R"({"tag_name":"v1","body":"cut)"));
}

TEST(UpdateDecisionTest, VersionThenCommit) {
    ReleaseInfo release;
    release.tag = "V1.2.1";
    // Tag V1.2.1 is newer than 1.2, whatever the commit.
    EXPECT_TRUE(IsUpdateFor(release, "1.2", "abcdef1"));
    release.tag = "v1.2";
    EXPECT_FALSE(IsUpdateFor(release, "1.2", "abcdef1"));  // same version, no commit line
    release.notes = "Built from commit abcdef1234";
    // The release commit starts with our shorter abcdef1, which counts as the same build.
    EXPECT_FALSE(IsUpdateFor(release, "1.2", "abcdef1"));  // the same build
    release.notes = "Built from commit 1234567abc";
    EXPECT_TRUE(IsUpdateFor(release, "1.2", "abcdef1"));   // a rebuild of the same version
    EXPECT_FALSE(IsUpdateFor(release, "1.3", "abcdef1"));  // older than us
}

TEST(UpdateDecisionTest, AnOlderOrUnreadableReleaseIsNeverAnUpdate) {
    struct Case {
        const char* tag;
        const char* notes;
    };
    // Build 2.4 from commit abcdef1; every release below differs in commit.
    for (const Case& c : {Case{"v2.3.9", "commit 1234567"}, Case{"v1.0", ""},
                          Case{"v9.0", "**Version:** 2.3 from commit 1234567"},
                          Case{"nightly", "commit 1234567"}, Case{"", "commit 1234567"}}) {
        // Among these, v9.0 carries notes naming 2.3 and the notes win, so it is older than 2.4;
        // nightly and the empty tag have no readable version.
        ReleaseInfo release;
        release.tag = c.tag;
        release.notes = c.notes;
        EXPECT_FALSE(IsUpdateFor(release, "2.4", "abcdef1")) << c.tag << " / " << c.notes;
    }
    // Not even for a build numbered 0, to which an unreadable version would compare equal.
    ReleaseInfo nightly;
    nightly.tag = "nightly";
    nightly.notes = "commit 1234567";
    EXPECT_FALSE(IsUpdateFor(nightly, "0.0", "abcdef1"));
}

TEST(ReleaseNotesTest, HugeRunsOfDigitsAreReadWithoutRecursionAndRefused) {
    // 100,000 digits; the version and the commit made from them are both refused.
    const std::string digits(100'000, '1');
    ReleaseInfo release;
    release.tag = "v3.1";
    release.notes = "**Version:** " + digits + "\ncommit " + digits;
    EXPECT_EQ(ReleaseVersion(release), "3.1");  // too long to be a version: the tag counts
    EXPECT_EQ(ReleaseCommit(release), "");
    // A marker without a value is passed over, as a search for the pattern would.
    release.notes = "**Version:** x **Version:** 4.0.1 commit zz commit 89abcde";
    EXPECT_EQ(ReleaseVersion(release), "4.0.1");
    EXPECT_EQ(ReleaseCommit(release), "89abcde");
    // 64 characters are still short enough for either value.
    release.notes = "**Version:** " + std::string(64, '7') + " commit " + std::string(64, 'a');
    EXPECT_EQ(ReleaseVersion(release), std::string(64, '7'));
    EXPECT_EQ(ReleaseCommit(release), std::string(64, 'a'));
}

TEST(AssetChoiceTest, ArchitectureFirstThenPlainArchive) {
    // Each asset's url is "u/" followed by its name.
    auto asset = [](const char* name) { return ReleaseAsset{name, std::string("u/") + name}; };
    const std::vector<ReleaseAsset> all = {
        asset("c-win64.zip"),          asset("c-macos.tar.gz"),       asset("c.tar.gz"),
        asset("c-linux-arm64.tar.gz"), asset("c-linux-amd64.tar.gz"), asset("c-setup.exe"),
    };
    // An architecture name in the file wins over the plain c.tar.gz: x86_64 matches amd64 and
    // aarch64 matches arm64, while riscv64, with no match, falls back to the plain archive.
    EXPECT_EQ(ChooseLinuxArchive(all, "x86_64")->name, "c-linux-amd64.tar.gz");
    EXPECT_EQ(ChooseLinuxArchive(all, "aarch64")->name, "c-linux-arm64.tar.gz");
    EXPECT_EQ(ChooseLinuxArchive(all, "riscv64")->name, "c.tar.gz");
    // macOS and Windows archives never qualify.
    EXPECT_FALSE(ChooseLinuxArchive({asset("c-macos.tar.gz"), asset("c-win64.zip")}, "x86_64"));

    const std::vector<ReleaseAsset> sums = {asset("SHA2-256SUMS"), asset("c.tar.gz.sha256")};
    // A per-file .sha256 beats the shared sum list, a name with no file of its own uses the list,
    // and with neither there is no checksum asset.
    EXPECT_EQ(ChecksumAssetFor(sums, "c.tar.gz")->name, "c.tar.gz.sha256");
    EXPECT_EQ(ChecksumAssetFor(sums, "yt-dlp")->name, "SHA2-256SUMS");
    EXPECT_FALSE(ChecksumAssetFor({asset("c.tar.gz")}, "c.tar.gz"));
}

TEST(ChecksumTextTest, FindsTheLineOfTheFile) {
    const std::string a(64, 'a');
    const std::string b = std::string(63, 'B') + "0";
    // Three lines: a text-mode separator ending in CRLF, a binary-mode star before the name, and a
    // hash too short to count.
    const std::string sums = a + "  yt-dlp_linux\r\n" + b + " *yt-dlp\n" + "1234  short\n";
    // The found hash comes back in lower case.
    EXPECT_EQ(FindChecksum(sums, "yt-dlp"), std::string(63, 'b') + "0");
    // Names match as a whole, so yt-dlp does not pick the yt-dlp_linux line.
    EXPECT_EQ(FindChecksum(sums, "yt-dlp_linux"), a);
    EXPECT_EQ(FindChecksum(sums, "short"), "");
    EXPECT_EQ(FindChecksum(sums, "yt-dlp.exe"), "");
    EXPECT_EQ(FindChecksum(a + "\n", "anything"), a);  // a lone hash for a single file
    EXPECT_EQ(FindChecksum("", "yt-dlp"), "");
}

}  // namespace
}  // namespace corvellum
