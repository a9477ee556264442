// A database file the user cannot write opens for reading and says so through readOnly().
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "storage/database.h"
#include "storage/database_positions.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

// Runs check in a child process that is not root (root writes any file), giving its result
// as the exit code: 0 when every expectation held.
int RunAsUnprivileged(const std::function<int()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(90);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 99;
    return WEXITSTATUS(status);
}

TEST(DatabaseReadOnly, AFileThatCannotBeWrittenOpensReadOnly) {
    test::TempDir dir;
    const auto file = dir / "Corvellum.db";
    {
        Database db;
        ASSERT_TRUE(db.open(file));
        EXPECT_FALSE(db.readOnly());
        SavePosition(db, "/music/long.mp3", 61.5);
    }
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(file.c_str(), 0444);
    const int result = RunAsUnprivileged([&] {
        Database db;
        if (!db.open(file)) return 1;
        if (!db.readOnly()) return 2;
        if (LoadPosition(db, "/music/long.mp3") != 61.5) return 3;
        db.close();
        return db.readOnly() ? 4 : 0;
    });
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(result, 0) << "1: no open, 2: not read-only, 3: not readable, 4: flag kept";
}

}  // namespace
}  // namespace corvellum
