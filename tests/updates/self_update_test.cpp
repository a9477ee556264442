// The update script on its own, against a stand-in process and a release staged here: it waits
// for the process, swaps the release in by rename, leaves the user's files alone, and keeps the
// old program until the new one says it started; any failure puts the old program back and
// starts it, and the status file says why.
#include "updates/self_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "support/temp_dir.h"
#include "tar_builder.h"
#include "updates/release_staging.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void WriteExecutable(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    test::WriteFile(file, text);
    ::chmod(file.c_str(), 0755);
}

// A process that lives for `ms` and is reaped by a thread, as the old program would end.
struct StandIn {
    explicit StandIn(int ms) {
        pid = ::fork();
        if (pid == 0) {
            ::usleep(static_cast<useconds_t>(ms) * 1000);
            ::_exit(0);
        }
        reaper = std::thread([p = pid] { ::waitpid(p, nullptr, 0); });
    }
    ~StandIn() { reaper.join(); }
    pid_t pid;
    std::thread reaper;
};

class SelfUpdateTest : public ::testing::Test {
  protected:
    SelfUpdateTest() {
        WriteExecutable(dir_ / "prog/corvellum", kOldProgram);
        fs::create_directories(dir_ / "prog/docs");
        test::WriteFile(dir_ / "prog/docs/readme.txt", "old docs");
        test::WriteFile(dir_ / "prog/plugin.so", "kept");
        test::WriteFile(dir_ / "prog/Corvellum.ini", "[General]\n");
        test::WriteFile(dir_ / "prog/Corvellum.db", "the user's database");
        ::chmod((dir_ / "prog").c_str(), 0750);
    }
    // Stages a release whose program is `program` (a shell script) and whose docs say "new".
    fs::path Stage(const std::string& program) {
        EXPECT_TRUE(test::WriteTarGz(
            dir_ / "c.tar.gz", {{"corvellum-2.0/corvellum", test::TarEntry::kFile, program, 0755},
                                {"corvellum-2.0/docs/readme.txt", test::TarEntry::kFile, "new"}}));
        const StagedRelease staged = StageRelease(dir_ / "c.tar.gz", dir_ / "prog", "corvellum");
        EXPECT_TRUE(staged.ok) << staged.error;
        test::WriteFile(staged.folder / "update.sh", SelfUpdateScript());
        return staged.folder;
    }
    ChildRun RunScript(const fs::path& stage, pid_t pid, const std::string& path = "") {
        std::vector<std::string> argv = {"/bin/sh",
                                         (stage / "update.sh").string(),
                                         std::to_string(pid),
                                         stage.string(),
                                         (dir_ / "prog").string(),
                                         "corvellum",
                                         (dir_ / "state/update-status").string()};
        if (!path.empty()) argv.insert(argv.begin(), {"/usr/bin/env", "PATH=" + path});
        return RunChild(argv, ChildOptions{std::chrono::seconds(60)});
    }
    // Waits up to 20 s for a file the started program writes.
    bool WaitFor(const fs::path& file) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!fs::exists(file)) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    ino_t Inode(const fs::path& file) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return st.st_ino;
    }
    void ExpectOldProgramBack() {
        EXPECT_EQ(test::ReadFile(dir_ / "prog/corvellum"), kOldProgram);
        EXPECT_EQ(test::ReadFile(dir_ / "prog/docs/readme.txt"), "old docs");
        EXPECT_TRUE(WaitFor(dir_ / "prog/old-started"));  // the old program runs again
        EXPECT_FALSE(fs::exists(dir_ / "prog/new-started"));
    }
    std::vector<std::string> ProgramFolder() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "prog")) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr const char* kOldProgram = "#!/bin/sh\necho old > old-started\n";
    // A new program that says it started, as ConfirmUpdatedStart does.
    static constexpr const char* kNewProgram =
        "#!/bin/sh\n: > \"$CORVELLUM_UPDATE_STARTED\"\necho new > new-started\n";
    test::TempDir dir_;
};

TEST_F(SelfUpdateTest, WaitsSwapsStartsTheNewProgramAndLeavesTheUsersFiles) {
    const fs::path stage = Stage(kNewProgram);
    const ino_t ini = Inode(dir_ / "prog/Corvellum.ini");
    const ino_t db = Inode(dir_ / "prog/Corvellum.db");
    StandIn program(800);
    const auto start = Clock::now();
    const ChildRun run = RunScript(stage, program.pid);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));  // it waited
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test::ReadFile(dir_ / "prog/corvellum"), kNewProgram);
    EXPECT_EQ(test::ReadFile(dir_ / "prog/docs/readme.txt"), "new");
    EXPECT_TRUE(WaitFor(dir_ / "prog/new-started"));
    EXPECT_EQ(test::ReadFile(dir_ / "prog/Corvellum.ini"), "[General]\n");
    EXPECT_EQ(test::ReadFile(dir_ / "prog/Corvellum.db"), "the user's database");
    EXPECT_EQ(Inode(dir_ / "prog/Corvellum.ini"), ini);
    EXPECT_EQ(Inode(dir_ / "prog/Corvellum.db"), db);
    EXPECT_EQ(test::ReadFile(dir_ / "prog/plugin.so"), "kept");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "prog").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);  // the folder keeps its own mode
    EXPECT_EQ(ProgramFolder(),
              (std::vector<std::string>{"Corvellum.db", "Corvellum.ini", "corvellum", "docs",
                                        "new-started", "plugin.so"}));
    EXPECT_FALSE(fs::exists(dir_ / "state/update-status"));  // the new program says it
}

TEST_F(SelfUpdateTest, ANewProgramThatDoesNotStartIsReplacedByTheOldOne) {
    const fs::path stage = Stage("#!/bin/sh\nexit 3\n");
    const ChildRun run = RunScript(stage, 999999);  // no such process: nothing to wait for
    EXPECT_NE(run.exitCode, 0);
    ExpectOldProgramBack();
    EXPECT_EQ(test::ReadFile(dir_ / "prog/Corvellum.db"), "the user's database");
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_EQ(TakeUpdateStatus(dir_ / "state/update-status"), UpdateStatus::kStartFailed);
    EXPECT_FALSE(fs::exists(dir_ / "state/update-status"));  // read once
}

TEST_F(SelfUpdateTest, ASwapThatFailsHalfWayPutsEverythingBack) {
    const fs::path stage = Stage(kNewProgram);
    // A mv that fails once, when the new docs folder is to go into place after the program.
    WriteExecutable(dir_ / "bin/mv",
                    "#!/bin/sh\nfor last; do :; done\n"
                    "case \"$last\" in */prog/docs) [ -e \"$0.failed\" ] || "
                    "{ : > \"$0.failed\"; exit 1; } ;; esac\n"
                    "exec /bin/mv \"$@\"\n");
    const char* path = std::getenv("PATH");
    const ChildRun run =
        RunScript(stage, 999999, (dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    EXPECT_NE(run.exitCode, 0);
    ExpectOldProgramBack();
    EXPECT_EQ(ProgramFolder(),
              (std::vector<std::string>{"Corvellum.db", "Corvellum.ini", "corvellum", "docs",
                                        "old-started", "plugin.so"}));
    EXPECT_EQ(TakeUpdateStatus(dir_ / "state/update-status"), UpdateStatus::kSwapFailed);
}

TEST(UpdateStatusTest, OnlyKnownWordsCount) {
    test::TempDir dir;
    const struct {
        const char* text;
        UpdateStatus status;
    } cases[] = {{"failed:swap\n", UpdateStatus::kSwapFailed},
                 {"failed:start\n", UpdateStatus::kStartFailed},
                 {"failed:wait\n", UpdateStatus::kOldStillRunning},
                 {"failed:other\n", UpdateStatus::kNone},
                 {"failed:swap", UpdateStatus::kNone}};
    for (const auto& c : cases) {
        test::WriteFile(dir / "status", c.text);
        EXPECT_EQ(TakeUpdateStatus(dir / "status"), c.status) << c.text;
        EXPECT_FALSE(fs::exists(dir / "status"));
    }
    EXPECT_EQ(TakeUpdateStatus(dir / "status"), UpdateStatus::kNone);
    EXPECT_FALSE(UpdateStatusText(UpdateStatus::kStartFailed).empty());
}

TEST(InstallModeTest, InstalledTxtMarksAnInstalledCopy) {
    test::TempDir dir;
    EXPECT_FALSE(IsInstalledCopy(dir.path()));
    test::WriteFile(dir / "installed.txt", "installed\n");
    EXPECT_TRUE(IsInstalledCopy(dir.path()));
}

}  // namespace
}  // namespace corvellum
