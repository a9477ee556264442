#include "common/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "common/xdg.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// Points the XDG variables into a temporary home for one test.
class XdgHome : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const char* old = getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", home_.path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    test::TempDir home_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(XdgHome, FoldersFollowVariablesAndDefaults) {
    EXPECT_EQ(XdgConfigHome(), home_.path() / ".config");
    EXPECT_EQ(XdgStateHome(), home_.path() / ".local/state");
    setenv("XDG_CACHE_HOME", "/var/tmp/cachehome", 1);
    EXPECT_EQ(CacheFolder(), fs::path("/var/tmp/cachehome/Corvellum"));
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);  // relative values do not count
    EXPECT_EQ(XdgCacheHome(), home_.path() / ".cache");
}

TEST_F(XdgHome, UserDirsFileGivesMusicAndDownloads) {
    EXPECT_EQ(MusicFolder(), home_.path() / "Music");
    fs::create_directories(home_.path() / ".config");
    test::WriteFile(home_.path() / ".config/user-dirs.dirs",
                    "# comment\nXDG_MUSIC_DIR=\"$HOME/Musique\"\n"
                    "XDG_DOWNLOAD_DIR=\"/data/T\xC3\xA9l\xC3\xA9\x63hargements\"\n");
    EXPECT_EQ(MusicFolder(), home_.path() / "Musique");
    EXPECT_EQ(DownloadsFolder(), fs::path("/data/T\xC3\xA9l\xC3\xA9\x63hargements"));
}

TEST_F(XdgHome, PortableUnlessInstalledMarkerExists) {
    test::TempDir program;
    EXPECT_FALSE(IsInstalledMode(program.path()));
    EXPECT_EQ(UserFilesFolder(program.path()), program.path());

    test::WriteFile(program / "installed.txt", "");
    EXPECT_TRUE(IsInstalledMode(program.path()));
    const fs::path folder = UserFilesFolder(program.path());
    EXPECT_EQ(folder, home_.path() / ".config/Corvellum");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(XdgHome, InstalledFallsBackToProgramFolderWhenConfigCannotBeMade) {
    test::TempDir program;
    test::WriteFile(program / "installed.txt", "");
    test::WriteFile(home_ / "blocker", "a file where a folder should be");
    setenv("XDG_CONFIG_HOME", (home_.path() / "blocker").c_str(), 1);
    EXPECT_EQ(UserFilesFolder(program.path()), program.path());
}

}  // namespace
}  // namespace corvellum
