/*
 * Loads libmpv at run time and fills mpv::Api with its entry points. available() runs load() once
 * and caches the answer in answer_, so a failure is not retried through it. load() tries each name
 * in the lib folder beside the program, then each bare name through the dynamic loader's own
 * search, and on success resolves every required symbol; a missing one closes the library again
 * and clears api_. lastError_ keeps the last reason for the caller and is cleared on success.
 */
#include "video/mpv_library.h"

#include <dlfcn.h>

#include <system_error>

#include "common/log.h"
#include "common/paths.h"

namespace corvellum {

namespace {

constexpr const char* kTag = "MPV";

std::string DlError() {
    // dlerror returns null when no error is pending, so a fixed text keeps the message non-empty.
    const char* text = dlerror();
    return text ? text : "unknown error";
}

}  // namespace

MpvLibraryPlaces DefaultMpvLibraryPlaces() {
    // libmpv.so.2 is tried before libmpv.so.1 in both passes of load().
    return {ProgramFolder() / "lib", {"libmpv.so.2", "libmpv.so.1"}};
}

MpvLibrary::MpvLibrary(MpvLibraryPlaces places) : places_(std::move(places)) {}

MpvLibrary::~MpvLibrary() {
    // Never unloaded while the program runs: libmpv's own threads may outlive our last call.
}

bool MpvLibrary::available() {
    // A negative answer_ means load() has not yet run through here; afterwards it stays 1 or 0.
    if (answer_ < 0) answer_ = load() ? 1 : 0;
    return answer_ == 1;
}

bool MpvLibrary::load() {
    // An already loaded handle makes load() a no-op.
    if (handle_) return true;
    lastError_.clear();
    for (const std::string& name : places_.names) {
        const std::string path = (places_.libFolder / name).string();
        LogWriteF(kTag, "Trying dlopen: %s", path.c_str());
        std::error_code ec;
        // Checked first so the log can tell a missing file from one that fails to load.
        if (!std::filesystem::exists(path, ec)) {
            LogWrite(kTag, "  -> file not present at this path");
            lastError_ = "File not found: " + path;
            continue;
        }
        // RTLD_NOW binds every symbol at load, so an incomplete library fails here rather than on
        // first call; RTLD_LOCAL keeps its symbols out of the global namespace.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            LogWrite(kTag, "  -> loaded OK");
            break;
        }
        const std::string why = DlError();
        lastError_ = "dlopen(\"" + path + "\") failed: " + why;
        LogWriteF(kTag, "  -> failed: %s", why.c_str());
    }
    if (!handle_) {
        // Bare names go through the loader's normal search, which finds a system-installed libmpv.
        for (const std::string& name : places_.names) {
            LogWriteF(kTag, "Trying dlopen (bare): %s", name.c_str());
            handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle_) {
                LogWrite(kTag, "  -> loaded OK");
                break;
            }
            const std::string why = DlError();
            lastError_ = "dlopen(\"" + name + "\") failed: " + why;
            LogWriteF(kTag, "  -> failed: %s", why.c_str());
        }
    }
    if (!handle_) {
        // lastError_ can only be empty here when names is empty.
        if (lastError_.empty()) lastError_ = "libmpv.so.2 not found";
        LogWrite(kTag, "All load attempts failed. Last error: " + lastError_);
        return false;
    }
    LogWrite(kTag, "Library loaded, resolving exports...");
    if (!resolve()) {
        // A library lacking any required entry point is unloaded and api_ reset, so no half-filled
        // table survives.
        dlclose(handle_);
        handle_ = nullptr;
        api_ = {};
        return false;
    }
    lastError_.clear();
    return true;
}

bool MpvLibrary::resolve() {
    struct Entry {
        const char* name;
        void** slot;
    };
    mpv::Api& a = api_;
    // The casts go through void** so that each pointer member receives dlsym's result as is.
    const Entry entries[] = {
        {"mpv_create", reinterpret_cast<void**>(&a.create)},
        {"mpv_initialize", reinterpret_cast<void**>(&a.initialize)},
        {"mpv_destroy", reinterpret_cast<void**>(&a.destroy)},
        {"mpv_terminate_destroy", reinterpret_cast<void**>(&a.terminateDestroy)},
        {"mpv_set_option", reinterpret_cast<void**>(&a.setOption)},
        {"mpv_set_option_string", reinterpret_cast<void**>(&a.setOptionString)},
        {"mpv_command", reinterpret_cast<void**>(&a.command)},
        {"mpv_command_async", reinterpret_cast<void**>(&a.commandAsync)},
        {"mpv_command_string", reinterpret_cast<void**>(&a.commandString)},
        {"mpv_set_property", reinterpret_cast<void**>(&a.setProperty)},
        {"mpv_set_property_string", reinterpret_cast<void**>(&a.setPropertyString)},
        {"mpv_get_property", reinterpret_cast<void**>(&a.getProperty)},
        {"mpv_get_property_string", reinterpret_cast<void**>(&a.getPropertyString)},
        {"mpv_observe_property", reinterpret_cast<void**>(&a.observeProperty)},
        {"mpv_wait_event", reinterpret_cast<void**>(&a.waitEvent)},
        {"mpv_free", reinterpret_cast<void**>(&a.free)},
        {"mpv_free_node_contents", reinterpret_cast<void**>(&a.freeNodeContents)},
        {"mpv_error_string", reinterpret_cast<void**>(&a.errorString)},
    };
    for (const Entry& entry : entries) {
        // Clears any older error first, so DlError below reports this dlsym only.
        dlerror();
        *entry.slot = dlsym(handle_, entry.name);
        if (!*entry.slot) {
            const std::string why = DlError();
            lastError_ = std::string("dlsym(\"") + entry.name + "\") failed: " + why;
            LogWriteF(kTag, "dlsym(\"%s\") failed: %s", entry.name, why.c_str());
            return false;
        }
    }
    // mpv_wakeup is optional: a null result leaves wakeup unset and loading still succeeds.
    a.wakeup = reinterpret_cast<mpv::WakeupFn>(dlsym(handle_, "mpv_wakeup"));
    return true;
}

}  // namespace corvellum
