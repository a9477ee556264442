// The update script on its own, against a stand-in process and archives made here: it waits for
// the process, replaces the program files, keeps the user's files, starts the new program and
// removes its folder; archives with names leaving the folder are refused untouched.
#include "updates/self_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "support/temp_dir.h"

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
        WriteExecutable(dir_ / "prog/corvellum", "#!/bin/sh\necho old\n");
        test::WriteFile(dir_ / "prog/Corvellum.ini", "[General]\n");
        // The new release, wrapped in one top folder; its program leaves a mark when started.
        WriteExecutable(dir_ / "release/corvellum-2.0/corvellum",
                        "#!/bin/sh\necho new > started\n");
        fs::create_directories(dir_ / "release/corvellum-2.0/docs");
        test::WriteFile(dir_ / "release/corvellum-2.0/docs/readme.txt", "new docs");
        fs::create_directories(dir_ / "work");
        ::chmod((dir_ / "work").c_str(), 0700);
        test::WriteFile(dir_ / "work/update.sh", SelfUpdateScript());
    }
    ChildRun RunScript(pid_t pid) {
        return RunChild({"/bin/sh", (dir_ / "work/update.sh").string(), std::to_string(pid),
                         (dir_ / "work/c.tar.gz").string(), (dir_ / "prog").string(), "corvellum"},
                        ChildOptions{std::chrono::seconds(30)});
    }
    int Tar(const std::string& args) {
        return std::system(
            ("tar -czPf '" + (dir_ / "work/c.tar.gz").string() + "' " + args + " 2>/dev/null")
                .c_str());
    }

    test::TempDir dir_;
};

TEST_F(SelfUpdateTest, WaitsReplacesStartsAndCleansUp) {
    ASSERT_EQ(Tar("-C '" + (dir_ / "release").string() + "' corvellum-2.0"), 0);
    StandIn program(800);
    const auto start = Clock::now();
    const ChildRun run = RunScript(program.pid);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));  // it waited
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test::ReadFile(dir_ / "prog/corvellum"), "#!/bin/sh\necho new > started\n");
    EXPECT_EQ(test::ReadFile(dir_ / "prog/docs/readme.txt"), "new docs");
    EXPECT_EQ(test::ReadFile(dir_ / "prog/Corvellum.ini"), "[General]\n");
    EXPECT_EQ(test::ReadFile(dir_ / "prog/started"), "new\n");  // the new program ran
    EXPECT_FALSE(fs::exists(dir_ / "work"));
}

TEST_F(SelfUpdateTest, RefusesNamesThatLeaveTheFolder) {
    const fs::path outside = dir_ / "outside.txt";
    test::WriteFile(dir_ / "release/evil.txt", "evil");
    const std::string cases[] = {
        // A "../" name: unpacked under work/new it would land in work/.
        "-C '" + (dir_ / "release/corvellum-2.0").string() + "' corvellum ../evil.txt",
        // An absolute name.
        "-C '" + (dir_ / "release/corvellum-2.0").string() + "' corvellum '" +
            (dir_ / "release/evil.txt").string() + "'",
    };
    for (const std::string& args : cases) {
        fs::create_directories(dir_ / "work");
        test::WriteFile(dir_ / "work/update.sh", SelfUpdateScript());
        ASSERT_EQ(Tar(args), 0) << args;
        const ChildRun run = RunScript(999999);  // no such process: nothing to wait for
        EXPECT_NE(run.exitCode, 0) << args;
        EXPECT_EQ(test::ReadFile(dir_ / "prog/corvellum"), "#!/bin/sh\necho old\n") << args;
        EXPECT_FALSE(fs::exists(dir_ / "prog/started")) << args;
        EXPECT_FALSE(fs::exists(outside)) << args;
        EXPECT_FALSE(fs::exists(dir_ / "work")) << args;
    }
}

TEST_F(SelfUpdateTest, RefusesLinks) {
    fs::create_symlink("/etc", dir_ / "release/corvellum-2.0/etc");
    ASSERT_EQ(Tar("-C '" + (dir_ / "release").string() + "' corvellum-2.0"), 0);
    const ChildRun run = RunScript(999999);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(test::ReadFile(dir_ / "prog/corvellum"), "#!/bin/sh\necho old\n");
    EXPECT_FALSE(fs::exists(dir_ / "prog/etc"));
}

TEST(InstallModeTest, InstalledTxtMarksAnInstalledCopy) {
    test::TempDir dir;
    EXPECT_FALSE(IsInstalledCopy(dir.path()));
    test::WriteFile(dir / "installed.txt", "installed\n");
    EXPECT_TRUE(IsInstalledCopy(dir.path()));
}

}  // namespace
}  // namespace corvellum
