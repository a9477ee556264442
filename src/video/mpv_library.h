// Finds and loads libmpv at run time and resolves its entry points. The first question decides,
// and the answer stands for the rest of the run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "video/mpv_api.h"

namespace corvellum {

struct MpvLibraryPlaces {
    // Tried first as <libFolder>/<name>, then each name bare through the system's search path.
    std::filesystem::path libFolder;
    std::vector<std::string> names;
};

// The program's lib folder and the names "libmpv.so.2", "libmpv.so.1".
MpvLibraryPlaces DefaultMpvLibraryPlaces();

class MpvLibrary {
  public:
    explicit MpvLibrary(MpvLibraryPlaces places = DefaultMpvLibraryPlaces());
    ~MpvLibrary();
    MpvLibrary(const MpvLibrary&) = delete;
    MpvLibrary& operator=(const MpvLibrary&) = delete;

    // Tries once; later calls give the first answer.
    bool available();
    // True when loaded (at once when already loaded). Every attempt is logged under "MPV".
    bool load();
    bool loaded() const { return handle_ != nullptr; }
    // The text of the last failed attempt; empty after a success.
    const std::string& lastError() const { return lastError_; }
    const mpv::Api& api() const { return api_; }

  private:
    bool resolve();

    MpvLibraryPlaces places_;
    void* handle_ = nullptr;
    mpv::Api api_;
    std::string lastError_;
    int answer_ = -1;  // -1 not yet asked, 0 no, 1 yes
};

}  // namespace corvellum
