// A save that fails says why, once per session; temporary files of a killed save are cleared.
#include <gtest/gtest.h>

#include <chrono>

#include "settings/atomic_file.h"
#include "settings/ini_file.h"
#include "settings/save_failure_notice.h"
#include "settings/secret_store.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(SaveFailure, TheReasonOfTheLastFailedWriteIsKeptUntilTheNextSuccess) {
    TempDir dir;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "Corvellum.ini", "x"));
    EXPECT_EQ(LastWriteFailure(), "No such file or directory");
    // A folder where the file should be: the load refuses, so nothing is written.
    std::filesystem::create_directory(dir / "Corvellum.ini");
    EXPECT_FALSE(UpdateIniFile(dir / "Corvellum.ini", [](IniDocument&) {}));
    EXPECT_EQ(LastWriteFailure(), "the file cannot be read");
    EXPECT_TRUE(WriteFileAtomically(dir / "ok.ini", "x"));
    EXPECT_EQ(LastWriteFailure(), "");
}

TEST(SaveFailure, SettingsThatCannotBeSavedAreSaidOnceWithTheReason) {
    TempDir dir;
    // A regular file where the folder should be fails for root too.
    WriteFile(dir / "notafolder", "");
    const auto file = dir / "notafolder" / "Corvellum.ini";
    MemorySecretStore secrets;
    SaveFailureNotice notice;
    EXPECT_EQ(notice.afterSave(true, ""), "") << "a save that worked says nothing";
    const bool saved = SaveSettings(file, Settings{}, DspEffectSettings{}, {}, secrets);
    EXPECT_FALSE(saved);
    EXPECT_EQ(notice.afterSave(saved, LastWriteFailure()),
              "Settings cannot be saved: Not a directory");
    EXPECT_EQ(notice.afterSave(false, "No space left on device"), "") << "said once per session";
    EXPECT_EQ(notice.afterSave(true, ""), "");
}

TEST(SaveFailure, StaleTemporaryFilesOfTheSettingsFileAreRemoved) {
    TempDir dir;
    const auto file = dir / "Corvellum.ini";
    WriteFile(file, "[Playback]\nVolume=50\n");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".Corvellum.ini.a1B2c3", true, true},
        {".Corvellum.ini.ZZZZZZ", true, true},
        {".Corvellum.ini.x9y8z7", false, false},  // young: may be another save in progress
        {".Corvellum.ini.abcdefg", true, false},  // not a mkstemp name
        {".Corvellum.ini.ab_cd!", true, false},
        {".Corvellum.db.a1B2c3", true, false},  // another file's
        {"Corvellum.ini.a1B2c3", true, false},
    };
    for (const Case& c : cases) {
        WriteFile(dir / c.name, "partial");
        if (c.old) std::filesystem::last_write_time(dir / c.name, old);
    }
    EXPECT_EQ(RemoveStaleTemporaryFiles(file), 2);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    }
    EXPECT_EQ(ReadFile(file), "[Playback]\nVolume=50\n");
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir / "missing" / "Corvellum.ini"), 0);
}

}  // namespace
}  // namespace corvellum
