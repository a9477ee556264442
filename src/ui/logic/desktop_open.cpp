/*
 * Launches an opener program on a file without waiting for it, and reaps the child on a detached
 * thread.
 */
#include "ui/logic/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <system_error>
#include <thread>

extern char** environ;

namespace corvellum {

bool OpenWithDesktop(const std::filesystem::path& file, const std::string& opener) {
    std::error_code error;
    // The error_code form never throws; a missing file or a directory returns false.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::string path = file.string();
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(path.c_str()),
                            nullptr};
    pid_t child = 0;
    // posix_spawnp looks the opener up on PATH.
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

}  // namespace corvellum
