// Unpacking a release into the program folder's staging area: a sound release is staged with
// plain modes; every hostile archive is refused with nothing left and nothing outside touched.
#include "updates/release_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tar_builder.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using test::TarEntry;

// Every path under root with its bytes (files) or "/" (folders).
std::set<std::pair<std::string, std::string>> Tree(const fs::path& root) {
    std::set<std::pair<std::string, std::string>> tree;
    // Paths are made relative to root so that snapshots compare by layout and content alone.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        tree.insert({name, e.is_directory() ? "/" : test::ReadFile(e.path())});
    }
    return tree;
}

// lstat reads a symlink itself rather than its target; masking with 07777 keeps the permission,
// setuid, setgid and sticky bits, so a stray setuid shows up in the checks.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class StagingTest : public ::testing::Test {
  protected:
    // Gives the program folder an old program, a settings file, a database and docs, with
    // outside.txt beside it, so any write outside staging changes a Tree snapshot.
    StagingTest() {
        fs::create_directories(dir_ / "prog/docs");
        test::WriteFile(dir_ / "prog/corvellum", "old program");
        test::WriteFile(dir_ / "prog/Corvellum.ini", "[General]\n");
        test::WriteFile(dir_ / "prog/Corvellum.db", "db");
        test::WriteFile(dir_ / "outside.txt", "outside");
    }
    // Writes a fresh archive on each call and stages it into prog, expecting the program file to
    // be named corvellum.
    StagedRelease Stage(const std::vector<TarEntry>& entries, StagingLimits limits = {}) {
        const fs::path archive = dir_ / "c.tar.gz";
        fs::remove(archive);
        EXPECT_TRUE(test::WriteTarGz(archive, entries));
        return StageRelease(archive, dir_ / "prog", "corvellum", limits);
    }

    test::TempDir dir_;
};

TEST_F(StagingTest, ASoundReleaseIsStagedWithPlainModesAndUnwrapped) {
    // All entries sit under one top folder, one of them written with ./; staging unwraps it, so
    // content holds the files directly.
    const StagedRelease staged = Stage({
        {"corvellum-2.0/", TarEntry::kFolder, "", 0777},
        {"corvellum-2.0/corvellum", TarEntry::kFile, "new program", 04755},
        {"corvellum-2.0/docs/readme.txt", TarEntry::kFile, "docs", 02666},
        {"./corvellum-2.0/tool", TarEntry::kFile, "tool", 0700},
    });
    ASSERT_TRUE(staged.ok) << staged.error;
    EXPECT_EQ(staged.folder.parent_path(), dir_ / "prog");
    EXPECT_TRUE(staged.folder.filename().string().starts_with(kStagingPrefix));
    EXPECT_EQ(staged.content, staged.folder / "new");
    EXPECT_EQ(Tree(staged.content),
              (std::set<std::pair<std::string, std::string>>{{"corvellum", "new program"},
                                                             {"docs", "/"},
                                                             {"docs/readme.txt", "docs"},
                                                             {"tool", "tool"}}));
    // Modes are rebuilt: setuid is dropped, files with execute bits get 0755 and others 0644, and
    // folders get 0755; 0700 becomes 0755 and setgid 02666 becomes 0644.
    EXPECT_EQ(ModeOf(staged.content / "corvellum"), 0755u);  // never setuid
    EXPECT_EQ(ModeOf(staged.content / "docs/readme.txt"), 0644u);
    EXPECT_EQ(ModeOf(staged.content / "docs"), 0755u);
    EXPECT_EQ(ModeOf(staged.content / "tool"), 0755u);
    // Staging leaves the live program as it was.
    EXPECT_EQ(test::ReadFile(dir_ / "prog/corvellum"), "old program");
}

TEST_F(StagingTest, EveryHostileArchiveIsRefusedAndLeavesNothing) {
    const TarEntry program{"corvellum", TarEntry::kFile, "new", 0755};
    // 3 MiB of zeros, three times the 1 MiB limit set in small.
    const std::string big(3 << 20, '\0');
    struct Case {
        const char* what;
        std::vector<TarEntry> entries;
        StagingLimits limits;
    };
    StagingLimits small;
    small.maxBytes = 1 << 20;
    StagingLimits few;
    // Four entries against a limit of three.
    few.maxEntries = 3;
    // User file names are refused without regard to case and also under a wrapping folder, and a
    // release needs an executable corvellum with no duplicate names.
    const std::vector<Case> cases = {
        {"parent entry", {program, {"../escaped", TarEntry::kFile, "x"}}, {}},
        {"parent inside", {program, {"docs/../../escaped", TarEntry::kFile, "x"}}, {}},
        {"absolute", {program, {"/tmp/escaped", TarEntry::kFile, "x"}}, {}},
        {"symlink out", {program, {"docs", TarEntry::kSymlink, "", 0777, "/etc"}}, {}},
        {"symlink then write through it",
         {{"w", TarEntry::kSymlink, "", 0777, ".."}, {"w/escaped", TarEntry::kFile, "x"}, program},
         {}},
        {"hard link out", {program, {"passwd", TarEntry::kHardlink, "", 0644, "/etc/passwd"}}, {}},
        {"fifo", {program, {"pipe", TarEntry::kFifo}}, {}},
        {"user's settings", {program, {"Corvellum.ini", TarEntry::kFile, "[x]"}}, {}},
        {"user's database, wrapped",
         {{"c/corvellum", TarEntry::kFile, "new", 0755}, {"c/corvellum.DB", TarEntry::kFile, "x"}},
         {}},
        {"install mark", {program, {"installed.txt", TarEntry::kFile, ""}}, {}},
        {"no program", {{"docs/readme", TarEntry::kFile, "x"}}, {}},
        {"program not executable", {{"corvellum", TarEntry::kFile, "x", 0644}}, {}},
        {"same name twice", {program, {"corvellum", TarEntry::kFile, "again", 0755}}, {}},
        {"control character", {program, {"a\nb", TarEntry::kFile, "x"}}, {}},
        {"too large (a gzip bomb)", {program, {"zeros", TarEntry::kFile, big}}, small},
        {"too many entries",
         {program, {"a", TarEntry::kFile}, {"b", TarEntry::kFile}, {"c", TarEntry::kFile}},
         few},
    };
    // Snapshot taken before any case; after each case the archive is the only allowed difference.
    const auto before = Tree(dir_.path());
    for (const Case& c : cases) {
        const StagedRelease staged = Stage(c.entries, c.limits);
        EXPECT_FALSE(staged.ok) << c.what;
        EXPECT_FALSE(staged.error.empty()) << c.what;
        auto after = Tree(dir_.path());
        // The archive differs from case to case and is not something staging leaves behind, so it
        // is dropped from the comparison.
        after.erase({"c.tar.gz", test::ReadFile(dir_ / "c.tar.gz")});
        EXPECT_EQ(after, before) << c.what;
    }
    // The absolute-path case would write outside the test folder, so that path is checked
    // directly.
    EXPECT_FALSE(fs::exists("/tmp/escaped"));
}

TEST_F(StagingTest, ADamagedArchiveIsRefused) {
    test::WriteFile(dir_ / "c.tar.gz", "not an archive at all");
    EXPECT_FALSE(StageRelease(dir_ / "c.tar.gz", dir_ / "prog", "corvellum").ok);
    // prog still holds only its four starting entries: docs, the program, the settings file and
    // the database.
    EXPECT_EQ(Tree(dir_ / "prog").size(), 4u);
}

TEST(UserFilesTest, NamesOfTheUsersFiles) {
    // User file names match without regard to case and include the database's -wal and -journal
    // files and installed.txt.
    for (const char* name : {"Corvellum.ini", "corvellum.INI", "Corvellum.db", "Corvellum.db-wal",
                             "Corvellum.db-journal", "installed.txt"}) {
        EXPECT_TRUE(IsUserFileName(name)) << name;
    }
    // Only exact names count, so a longer name such as Corvellum.ini.example is not a user file.
    for (const char* name : {"corvellum", "Corvellum.ini.example", "docs", "db"}) {
        EXPECT_FALSE(IsUserFileName(name)) << name;
    }
}

}  // namespace
}  // namespace corvellum
