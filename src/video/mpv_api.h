// The few types and entry points of libmpv's C client interface that the video engine calls.
// libmpv is loaded at run time, so these are declared here from its published interface
// rather than taken from its development headers.
#pragma once

#include <cstdint>

namespace corvellum::mpv {

struct Handle;  // mpv_handle

enum Format : int {
    kFormatNone = 0,
    kFormatString = 1,
    kFormatFlag = 3,
    kFormatInt64 = 4,
    kFormatDouble = 5,
};

enum EventId : int {
    kEventNone = 0,
    kEventShutdown = 1,
    kEventStartFile = 6,
    kEventEndFile = 7,
    kEventFileLoaded = 8,
    kEventPropertyChange = 22,
};

enum EndFileReason : int {
    kEndEof = 0,
    kEndStop = 2,
    kEndQuit = 3,
    kEndError = 4,
    kEndRedirect = 5,
};

struct Event {
    EventId eventId;
    int error;
    std::uint64_t replyUserdata;
    void* data;
};

struct EventProperty {
    const char* name;
    Format format;
    void* data;  // null when the property is unavailable
};

struct EventStartFile {
    std::int64_t playlistEntryId;
};

struct EventEndFile {
    int reason;
    int error;
    std::int64_t playlistEntryId;
};

using CreateFn = Handle* (*)();
using InitializeFn = int (*)(Handle*);
using DestroyFn = void (*)(Handle*);
using SetOptionFn = int (*)(Handle*, const char*, Format, void*);
using SetOptionStringFn = int (*)(Handle*, const char*, const char*);
using CommandFn = int (*)(Handle*, const char**);
using CommandAsyncFn = int (*)(Handle*, std::uint64_t, const char**);
using CommandStringFn = int (*)(Handle*, const char*);
using SetPropertyFn = int (*)(Handle*, const char*, Format, void*);
using SetPropertyStringFn = int (*)(Handle*, const char*, const char*);
using GetPropertyFn = int (*)(Handle*, const char*, Format, void*);
using GetPropertyStringFn = char* (*)(Handle*, const char*);
using ObserveFn = int (*)(Handle*, std::uint64_t, const char*, Format);
using WaitEventFn = Event* (*)(Handle*, double);
using FreeFn = void (*)(void*);
using FreeNodeFn = void (*)(void*);
using ErrorStringFn = const char* (*)(int);
using WakeupFn = void (*)(Handle*);

// The entry points, in the order they are resolved.
struct Api {
    CreateFn create = nullptr;
    InitializeFn initialize = nullptr;
    DestroyFn destroy = nullptr;
    DestroyFn terminateDestroy = nullptr;
    SetOptionFn setOption = nullptr;
    SetOptionStringFn setOptionString = nullptr;
    CommandFn command = nullptr;
    CommandAsyncFn commandAsync = nullptr;
    CommandStringFn commandString = nullptr;
    SetPropertyFn setProperty = nullptr;
    SetPropertyStringFn setPropertyString = nullptr;
    GetPropertyFn getProperty = nullptr;
    GetPropertyStringFn getPropertyString = nullptr;
    ObserveFn observeProperty = nullptr;
    WaitEventFn waitEvent = nullptr;
    FreeFn free = nullptr;
    FreeNodeFn freeNodeContents = nullptr;
    ErrorStringFn errorString = nullptr;
    // Not among the required ones: without it shutdown waits out the event wait's time-out.
    WakeupFn wakeup = nullptr;
};

}  // namespace corvellum::mpv
