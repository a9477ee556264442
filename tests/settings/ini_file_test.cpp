/*
 * Tests the file layer under the settings. WriteFileAtomically replaces a file as a whole, and the
 * Ini helpers load a file into an IniDocument, change it and write it back. The atomic-write tests
 * cover permissions, symbolic links, failed writes and unwritable folders, each leaving the folder
 * with only the target file. The IniFile tests check that a missing file reads as empty, that
 * key-level edits keep the rest of the text, that an unreadable path is never overwritten, and
 * that two threads updating at once lose no key.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "settings/atomic_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Counts every entry in the folder, so a leftover temporary file from a write makes the count more
// than 1.
int FileCount(const std::filesystem::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(AtomicFileTest, ReplacesContentAndKeepsPermissions) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    WriteFile(file, "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(file, "new content"));
    EXPECT_EQ(ReadFile(file), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The replacement keeps the mode the old file had, 0640 here, rather than the mode a new file
    // would get.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FileCount(dir.path()), 1);  // no temporary file left behind
}

TEST(AtomicFileTest, WritesThroughASymbolicLink) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteFile(dir / "real" / "Corvellum.ini", "old");
    std::filesystem::create_symlink(dir / "real" / "Corvellum.ini", dir / "link.ini");
    // The link stays a link and its target gets the new text, so the write follows the link before
    // replacing.
    ASSERT_TRUE(WriteFileAtomically(dir / "link.ini", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadFile(dir / "real" / "Corvellum.ini"), "new");
}

TEST(AtomicFileTest, FailedWriteLeavesThePreviousFileIntact) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    WriteFile(file, "[Playback]\nVolume=50\n");
    // A file-size limit makes the write itself fail, even for root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 64 bytes is below the 4096 the write needs, so filling the temporary file fails. The limit
    // is restored before any check runs.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = WriteFileAtomically(file, std::string(4096, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(file), "[Playback]\nVolume=50\n");
    EXPECT_EQ(FileCount(dir.path()), 1);
}

TEST(AtomicFileTest, UnwritableFolderReportsFailure) {
    TempDir dir;
    auto missing = dir / "no such folder" / "Corvellum.ini";
    EXPECT_FALSE(WriteFileAtomically(missing, "x"));
    // Root may still write into a 0500 folder, so the permission half of the test runs only for
    // other users.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    auto locked = dir / "locked";
    std::filesystem::create_directory(locked);
    WriteFile(locked / "Corvellum.ini", "before");
    ::chmod(locked.c_str(), 0500);
    EXPECT_FALSE(WriteFileAtomically(locked / "Corvellum.ini", "after"));
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(ReadFile(locked / "Corvellum.ini"), "before");
}

TEST(IniFileTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    IniLoadResult result;
    LoadIniFile(file, &result);
    EXPECT_EQ(result, IniLoadResult::Missing);
    EXPECT_EQ(ReadIniInt(file, "Playback", "Volume", 100), 100);
    ASSERT_TRUE(WriteIniString(file, "YouTube", "YtdlpVersion", "2024.01.01"));
    EXPECT_EQ(ReadIniString(file, "youtube", "ytdlpversion", "", 64), "2024.01.01");
}

TEST(IniFileTest, KeyByKeyWritesKeepTheRestOfTheFile) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    WriteFile(file, "[Mine]\r\nKeep=me\r\n[Hotkeys]\r\nHotkey0=1,2,3\r\n");
    ASSERT_TRUE(WriteIniSection(file, "Hotkeys", {{"Count", "0"}}));
    ASSERT_TRUE(DeleteIniKey(file, "Mine", "Missing"));
    // Replacing Hotkeys drops Hotkey0, and deleting an absent key still succeeds. The CRLF endings
    // and the unrelated section stay.
    EXPECT_EQ(ReadFile(file), "[Mine]\r\nKeep=me\r\n[Hotkeys]\r\nCount=0\r\n");
    ASSERT_TRUE(DeleteIniSection(file, "hotkeys"));
    EXPECT_EQ(ReadFile(file), "[Mine]\r\nKeep=me\r\n");
}

TEST(IniFileTest, UnreadableExistingFileIsNeverOverwritten) {
    TempDir dir;
    // A folder where the file should be: it exists but cannot be read as a file.
    std::filesystem::create_directory(dir / "Corvellum.ini");
    WriteFile(dir / "Corvellum.ini" / "inside", "keep");
    // A path that exists but cannot be read as a file makes the write refuse, rather than treat it
    // as empty and replace it.
    EXPECT_FALSE(WriteIniString(dir / "Corvellum.ini", "S", "K", "v"));
    EXPECT_EQ(ReadFile(dir / "Corvellum.ini" / "inside"), "keep");
}

TEST(IniFileTest, ConcurrentUpdatesLoseNoKey) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    auto writer = [&](const char* section) {
        // Each thread adds 40 keys to its own section. Any key missing afterwards means one
        // thread's load-and-write overwrote the other's.
        for (int i = 0; i < 40; ++i) WriteIniString(file, section, "K" + std::to_string(i), "v");
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    IniDocument doc = LoadIniFile(file);
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(doc.find("A", "K" + std::to_string(i)), nullptr) << i;
        EXPECT_NE(doc.find("B", "K" + std::to_string(i)), nullptr) << i;
    }
}

}  // namespace
}  // namespace corvellum
