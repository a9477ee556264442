/*
 * Starts one dbus-daemon per test program and points the session and system bus variables of this
 * process at it. It also lets tests pump the default GLib main context while they wait. The daemon
 * lives in a function-local static: it starts on the first PrivateBusAddress call and is stopped
 * at program exit. RunDispatching runs a shell command on a helper thread while IterateUntil turns
 * the main context, so a service on this process's connection can answer that command.
 */
#include "private_bus.h"

#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace corvellum::test {

namespace {

// Reads the daemon's stdout until the first newline, which holds the address printed by
// --print-address=1. The address stays empty if the pipe, the spawn or the read fails first.
struct Daemon {
    pid_t pid = 0;
    std::string address;

    Daemon() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"),
                        nullptr};
        if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Once the parent's write end is closed, a daemon that dies makes read return end-of-file
        // instead of blocking.
        close(out[1]);
        char buffer[512];
        std::string line;
        ssize_t n;
        while (line.find('\n') == std::string::npos &&
               (n = read(out[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        if (line.find('\n') != std::string::npos) address = line.substr(0, line.find('\n'));
        if (!address.empty()) {
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        }
    }
    ~Daemon() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

const std::string& PrivateBusAddress() {
    static Daemon daemon;
    return daemon.address;
}

// done is checked before the deadline, so a condition that already holds returns true. When an
// iteration dispatched nothing, the loop sleeps 1 ms rather than spinning.
bool IterateUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

int RunDispatching(const std::string& command, std::string* out) {
    std::atomic<bool> finished{false};
    int status = -1;
    std::string text;
    // text and status are written by the thread and read only after join.
    std::thread runner([&] {
        if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
            const int raw = pclose(pipe);
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        finished = true;
    });
    IterateUntil([&] { return finished.load(); }, 15000);
    runner.join();
    if (out) *out = text;
    return status;
}

}  // namespace corvellum::test
