// A stand-in for libmpv built by the tests: the entry points the video engine resolves, with
// events the test scripts and a record of what the engine sent. Built twice, once without
// mpv_error_string.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// Exports each entry point with C linkage and default visibility, so its symbol keeps the plain
// name that a lookup by name finds.
#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

// The field order and types here are what a caller of mpv_wait_event reads through its own
// declaration, so they must stay exactly as they are.
struct Event {
    int eventId;
    int error;
    unsigned long long replyUserdata;
    void* data;
};
struct Property {
    const char* name;
    int format;
    void* data;
};
struct EndFile {
    int reason;
    int error;
    long long playlistEntryId;
    long long playlistInsertId;
    int playlistInsertNumEntries;
};

// One queued event as a test describes it; mpv_wait_event turns it into the Event it hands out,
// plus a Property, EndFile or entry number.
struct Scripted {
    int eventId = 0;
    std::string name;
    int format = 0;
    double number = 0;
    bool hasValue = true;
    int reason = 0;
    long long entry = 0;
};

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Scripted> events;
    std::string record;  // one line per option, command and property set
    std::map<std::string, std::string> strings;
    std::map<std::string, int> commandResults;
    bool ignoreTimeout = false;
    // Set by mpv_wakeup and cleared by the next wait, so one wakeup ends exactly one wait.
    bool woken = false;
    // The number of threads inside mpv_wait_event right now; mpv_terminate_destroy reads it.
    int waiting = 0;
    bool destroyedWhileWaiting = false;
    // Once set, it stays set until fake_mpv_reset, so every later wait returns at once.
    bool released = false;
    int handles = 0;
    // What the last wait handed out; valid until the next wait, as libmpv's own.
    Event event{};
    Property property{};
    EndFile endFile{};
    long long startEntry = 0;
    long long lastEntry = 0;  // the playlist entry of the newest loadfile
    double number = 0;
    int flag = 0;
    std::string eventName;
};

// A function-local static built on first use, so every entry point shares one State.
State& S() {
    static State state;
    return state;
}

void Record(const std::string& line) {
    std::lock_guard lock(S().mutex);
    S().record += line + "\n";
}

// Only its address matters: each mpv_create returns this same pointer, and no entry point reads
// the handle.
int handleToken;

}  // namespace

// Control, for the tests.
FAKE_API void fake_mpv_reset() {
    // Leaves handles, waiting, lastEntry and the last handed-out event alone, so entry numbers
    // keep rising across tests and threads still inside a wait stay counted.
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.events.clear();
    s.record.clear();
    s.strings.clear();
    s.commandResults.clear();
    s.ignoreTimeout = false;
    s.woken = false;
    s.destroyedWhileWaiting = false;
    s.released = false;
}

// `entry` is the playlist entry a start or end of file is about.
FAKE_API void fake_mpv_push_event(int eventId, const char* name, int format, double number,
                                  int hasValue, int reason, long long entry) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // A null name is stored as empty text.
        s.events.push_back(
            {eventId, name ? name : "", format, number, hasValue != 0, reason, entry});
    }
    // Notifies after the lock is released, waking any mpv_wait_event in progress.
    s.changed.notify_all();
}

FAKE_API void fake_mpv_set_string(const char* name, const char* value) {
    std::lock_guard lock(S().mutex);
    // A null value removes the name, so mpv_get_property_string then returns null for it.
    if (value) {
        S().strings[name] = value;
    } else {
        S().strings.erase(name);
    }
}

FAKE_API void fake_mpv_set_command_result(const char* command, int result) {
    std::lock_guard lock(S().mutex);
    // Keyed by the command's first word; a later result replaces an earlier one.
    S().commandResults[command] = result;
}

// The wait then lasts until an event or mpv_wakeup, whatever its time-out.
FAKE_API void fake_mpv_ignore_timeout(int on) {
    std::lock_guard lock(S().mutex);
    S().ignoreTimeout = on != 0;
}

// Lets every waiter go for good, so that a test that failed can still end.
FAKE_API void fake_mpv_release_waiters() {
    {
        std::lock_guard lock(S().mutex);
        S().released = true;
    }
    S().changed.notify_all();
}

FAKE_API int fake_mpv_waiting() {
    std::lock_guard lock(S().mutex);
    return S().waiting;
}

FAKE_API int fake_mpv_destroyed_while_waiting() {
    std::lock_guard lock(S().mutex);
    return S().destroyedWhileWaiting ? 1 : 0;
}

FAKE_API int fake_mpv_pending_events() {
    std::lock_guard lock(S().mutex);
    return static_cast<int>(S().events.size());
}

// The record so far, copied into buffer (cut to its size).
FAKE_API void fake_mpv_record(char* buffer, int size) {
    std::lock_guard lock(S().mutex);
    // snprintf writes at most size-1 characters plus the terminator, so a short buffer receives
    // the start of the record.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", S().record.c_str());
}

// libmpv's entry points.
FAKE_API void* mpv_create() {
    std::lock_guard lock(S().mutex);
    ++S().handles;
    return &handleToken;
}

FAKE_API int mpv_initialize(void*) {
    Record("initialize");
    return 0;
}

FAKE_API void mpv_destroy(void*) {
    Record("destroy");
}

FAKE_API void mpv_terminate_destroy(void*) {
    std::lock_guard lock(S().mutex);
    // Appends to the record directly, because Record would try to lock the mutex already held
    // here.
    if (S().waiting > 0) S().destroyedWhileWaiting = true;
    S().record += "terminate_destroy\n";
}

FAKE_API int mpv_set_option(void*, const char* name, int format, void* data) {
    // Only format 4 is recorded, its data read as a long long; other formats return 0 without a
    // record.
    if (format == 4) {
        Record(std::string("option ") + name + "=" +
               std::to_string(*static_cast<long long*>(data)));
    }
    return 0;
}

FAKE_API int mpv_set_option_string(void*, const char* name, const char* value) {
    Record(std::string("option ") + name + "=" + value);
    return 0;
}

FAKE_API int mpv_command(void*, const char** args) {
    std::string line = "command";
    // args ends with a null pointer; {"loadfile","a.mkv",nullptr} records "command loadfile
    // a.mkv".
    for (const char** arg = args; *arg; ++arg) line += std::string(" ") + *arg;
    Record(line);
    // Locked only after Record, which takes the same mutex itself.
    std::lock_guard lock(S().mutex);
    // Each loadfile advances lastEntry, which mpv_get_property then reports as playlist/0/id.
    if (std::strcmp(args[0], "loadfile") == 0) ++S().lastEntry;
    const auto found = S().commandResults.find(args[0]);
    return found == S().commandResults.end() ? 0 : found->second;
}

FAKE_API int mpv_command_async(void*, unsigned long long, const char**) {
    return 0;
}

FAKE_API int mpv_command_string(void*, const char*) {
    return 0;
}

FAKE_API int mpv_set_property(void*, const char* name, int format, void* data) {
    std::string value;
    // Format 3 is read as an int and format 5 as a double; any other format records nothing after
    // the =.
    if (format == 3) value = std::to_string(*static_cast<int*>(data));
    if (format == 5) value = std::to_string(*static_cast<double*>(data));
    Record(std::string("set ") + name + "=" + value);
    return 0;
}

FAKE_API int mpv_set_property_string(void*, const char* name, const char* value) {
    Record(std::string("set ") + name + "=" + value);
    return 0;
}

FAKE_API int mpv_get_property(void*, const char* name, int format, void* data) {
    std::lock_guard lock(S().mutex);
    // Before any loadfile, or for any format other than 4, it returns -8; after one, it reports a
    // one-entry playlist whose id is lastEntry.
    if (format != 4 || S().lastEntry == 0) return -8;
    const std::string wanted = name;
    if (wanted == "playlist-count") {
        *static_cast<long long*>(data) = 1;
    } else if (wanted == "playlist/0/id") {
        *static_cast<long long*>(data) = S().lastEntry;
    } else {
        return -8;
    }
    return 0;
}

FAKE_API char* mpv_get_property_string(void*, const char* name) {
    std::lock_guard lock(S().mutex);
    const auto found = S().strings.find(name);
    // The copy comes from strdup, so the caller releases it through mpv_free, which calls free.
    return found == S().strings.end() ? nullptr : strdup(found->second.c_str());
}

FAKE_API int mpv_observe_property(void*, unsigned long long, const char* name, int format) {
    Record(std::string("observe ") + name + " " + std::to_string(format));
    return 0;
}

FAKE_API void mpv_wakeup(void*) {
    {
        std::lock_guard lock(S().mutex);
        S().woken = true;
    }
    S().changed.notify_all();
}

FAKE_API Event* mpv_wait_event(void*, double timeout) {
    State& s = S();
    std::unique_lock lock(s.mutex);
    ++s.waiting;
    const auto ready = [&] { return !s.events.empty() || s.woken || s.released; };
    if (s.ignoreTimeout) {
        s.changed.wait(lock, ready);
    } else {
        // A timeout of 0 still checks ready once, so a queued event is returned without waiting.
        s.changed.wait_for(lock, std::chrono::duration<double>(timeout), ready);
    }
    --s.waiting;
    // A wakeup is used up by this wait even when an event arrived as well.
    s.woken = false;
    s.event = {};
    // When woken, released or timed out with nothing queued, it returns the zeroed event with
    // eventId 0.
    if (s.events.empty()) return &s.event;
    const Scripted next = s.events.front();
    s.events.pop_front();
    s.event.eventId = next.eventId;
    // eventId 22 hands out a Property: number backs format 5, and flag holds number cast to int
    // for any other format; eventName keeps the name alive until the next wait.
    if (next.eventId == 22) {
        s.eventName = next.name;
        s.number = next.number;
        s.flag = static_cast<int>(next.number);
        s.property.name = s.eventName.c_str();
        s.property.format = next.format;
        s.property.data = !next.hasValue     ? nullptr
                          : next.format == 5 ? static_cast<void*>(&s.number)
                                             : static_cast<void*>(&s.flag);
        // With no value, the format is reset to 0 to go with the null data.
        if (!next.hasValue) s.property.format = 0;
        s.event.data = &s.property;
    } else if (next.eventId == 7) {
        // eventId 7 fills an EndFile whose error is -13 for reason 4 and 0 for any other reason.
        s.endFile = {next.reason, next.reason == 4 ? -13 : 0, next.entry, 0, 0};
        s.event.data = &s.endFile;
    } else if (next.eventId == 6) {
        // eventId 6 points its data at the entry number in startEntry.
        s.startEntry = next.entry;
        s.event.data = &s.startEntry;
    }
    return &s.event;
}

FAKE_API void mpv_free(void* data) {
    std::free(data);
}

FAKE_API void mpv_free_node_contents(void*) {}

#ifndef FAKE_MPV_LACKS_ERROR_STRING
FAKE_API const char* mpv_error_string(int) {
    return "fake error";
}
#endif
