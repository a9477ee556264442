#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/log.h"

extern char** environ;

namespace corvellum {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits for the child up to `end`; true when it was reaped.
bool ReapBy(pid_t pid, Clock::time_point end, int* status) {
    for (;;) {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits up to `end` for the child to exit, leaving it unreaped (its id stays ours).
bool ExitedBy(pid_t pid, Clock::time_point end) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            return true;
        }
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildRun run;
    if (argv.empty()) return run;
    const Clock::time_point end = Clock::now() + options.deadline;

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    const int readEnd = pipeFds[0];
    const int writeEnd = pipeFds[1];

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, 2);
    // Nothing of ours beyond the three: not the instance socket, not the database.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, args.data(), environ);
    close(writeEnd);
    if (spawned != 0) {
        close(readEnd);
        LogWriteF("PROC", "Could not start %s: errno %d", argv[0].c_str(), spawned);
        return run;
    }
    run.started = true;

    // Read until the output ends, the deadline passes or the caller gives up.
    bool ended = false;
    char buffer[4096];
    while (!ended) {
        if (options.cancelled && options.cancelled()) {
            run.cancelled = true;
            break;
        }
        const int wait = MillisecondsUntil(end);
        if (wait == 0) {
            run.timedOut = true;
            break;
        }
        pollfd poller{readEnd, POLLIN, 0};
        const int ready = poll(&poller, 1, wait < 100 ? wait : 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        if (got > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ended = true;
        }
    }
    close(readEnd);

    int status = 0;
    bool reaped = false;
    if (ended) {
        // The output closed; the process itself still gets until the deadline to exit.
        reaped = ReapBy(pid, end, &status);
        if (!reaped) run.timedOut = true;
    }
    if (!reaped) {
        // The whole group, so that a helper the child started goes too. The child is not yet
        // reaped, so the group's id cannot belong to anyone else.
        kill(-pid, SIGTERM);
        ExitedBy(pid, Clock::now() + options.killGrace);
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        LogWriteF("PROC", "%s ended after %s", argv[0].c_str(),
                  run.cancelled ? "cancellation" : "its deadline");
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace corvellum
