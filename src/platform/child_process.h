// Runs a program from an argument vector (never through a shell) and collects what it prints.
// The child gets /dev/null as input, one pipe for its output and error, no other descriptor of
// ours, and a process group of its own, which is ended as a whole at the deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace corvellum {

struct ChildOptions {
    // From the start; past it the group gets SIGTERM, then SIGKILL after the grace.
    std::chrono::milliseconds deadline{std::chrono::minutes(2)};
    std::chrono::milliseconds killGrace{std::chrono::seconds(2)};
    // Polled about every 100 ms; true ends the run as the deadline would.
    std::function<bool()> cancelled;
};

struct ChildRun {
    bool started = false;
    bool timedOut = false;   // ended at the deadline
    bool cancelled = false;  // ended because the caller asked
    int exitCode = -1;       // the exit status; -1 when ended by a signal or not started
    std::string output;      // standard output and error as written, bytes as they came
};

// argv[0] is the program's full path. The child is always reaped before this returns.
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace corvellum
