#include "common/paths.h"

#include <mutex>
#include <system_error>

#include "common/xdg.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

std::mutex gFolderMutex;
fs::path gProgramFolder;

}  // namespace

fs::path ProgramFolder() {
    std::lock_guard lock(gFolderMutex);
    if (gProgramFolder.empty()) {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        gProgramFolder = ec ? fs::current_path(ec) : exe.parent_path();
    }
    return gProgramFolder;
}

void SetProgramFolder(const fs::path& folder) {
    std::lock_guard lock(gFolderMutex);
    gProgramFolder = folder;
}

bool IsInstalledMode(const fs::path& programFolder) {
    std::error_code ec;
    return fs::is_regular_file(programFolder / "installed.txt", ec);
}

fs::path UserFilesFolder(const fs::path& programFolder) {
    if (IsInstalledMode(programFolder)) {
        fs::path folder = XdgConfigHome() / "Corvellum";
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (fs::is_directory(folder, ec)) return folder;
    }
    return programFolder;
}

fs::path UserFilesFolder() {
    return UserFilesFolder(ProgramFolder());
}

fs::path CacheFolder() {
    return XdgCacheHome() / "Corvellum";
}
fs::path DataFolder() {
    return XdgDataHome() / "Corvellum";
}
fs::path StateFolder() {
    return XdgStateHome() / "Corvellum";
}

}  // namespace corvellum
