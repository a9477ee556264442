// What the video tests share: the stand-in libmpv placed where the loader looks, its control
// functions, a recording announcer and a helper that runs posted reports until a condition holds.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/announcer.h"
#include "support/queue_dispatcher.h"
#include "support/temp_dir.h"

namespace corvellum::test {

class RecordingAnnouncer : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

inline std::vector<std::string> FileLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The control side of one copy of the stand-in library.
struct FakeMpv {
    void* handle = nullptr;
    void (*pushEvent)(int, const char*, int, double, int, int, long long) = nullptr;
    void (*setString)(const char*, const char*) = nullptr;
    void (*setCommandResult)(const char*, int) = nullptr;
    void (*ignoreTimeout)(int) = nullptr;
    void (*releaseWaiters)() = nullptr;
    int (*waiting)() = nullptr;
    int (*destroyedWhileWaiting)() = nullptr;
    void (*recordInto)(char*, int) = nullptr;

    // Copies the library to `path` and opens that copy, so the engine's load finds the same one.
    bool open(const std::filesystem::path& source, const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        pushEvent = reinterpret_cast<decltype(pushEvent)>(dlsym(handle, "fake_mpv_push_event"));
        setString = reinterpret_cast<decltype(setString)>(dlsym(handle, "fake_mpv_set_string"));
        setCommandResult = reinterpret_cast<decltype(setCommandResult)>(
            dlsym(handle, "fake_mpv_set_command_result"));
        ignoreTimeout =
            reinterpret_cast<decltype(ignoreTimeout)>(dlsym(handle, "fake_mpv_ignore_timeout"));
        releaseWaiters =
            reinterpret_cast<decltype(releaseWaiters)>(dlsym(handle, "fake_mpv_release_waiters"));
        waiting = reinterpret_cast<decltype(waiting)>(dlsym(handle, "fake_mpv_waiting"));
        destroyedWhileWaiting = reinterpret_cast<decltype(destroyedWhileWaiting)>(
            dlsym(handle, "fake_mpv_destroyed_while_waiting"));
        recordInto = reinterpret_cast<decltype(recordInto)>(dlsym(handle, "fake_mpv_record"));
        return pushEvent && setString && recordInto;
    }
    std::string record() const {
        std::string buffer(1 << 16, '\0');
        recordInto(buffer.data(), static_cast<int>(buffer.size()));
        buffer.resize(buffer.find('\0'));
        return buffer;
    }
    // Entries count the loads from 1, as libmpv's playlist ids do.
    void startFile(long long entry) const { pushEvent(6, nullptr, 0, 0, 1, 0, entry); }
    void fileLoaded() const { pushEvent(8, nullptr, 0, 0, 1, 0, 0); }
    void endFile(int reason, long long entry) const {
        pushEvent(7, nullptr, 0, 0, 1, reason, entry);
    }
    void flag(const char* name, bool value) const {
        pushEvent(22, name, 3, value ? 1 : 0, 1, 0, 0);
    }
    void number(const char* name, double value) const { pushEvent(22, name, 5, value, 1, 0, 0); }
    void unavailable(const char* name, int format) const {
        pushEvent(22, name, format, 0, 0, 0, 0);
    }
};

// Runs posted tasks until `done` holds or the time is up; false on time-out.
inline bool RunUntil(QueueDispatcher& dispatcher, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        dispatcher.waitForTask(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min<std::chrono::steady_clock::duration>(end - now,
                                                          std::chrono::milliseconds(50))));
        dispatcher.runPending();
    }
    return true;
}

// Runs whatever arrives within `span` (for checking that nothing more comes).
inline void RunFor(QueueDispatcher& dispatcher, std::chrono::milliseconds span) {
    RunUntil(
        dispatcher, [] { return false; }, span);
}

}  // namespace corvellum::test
