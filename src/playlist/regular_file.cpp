/*
 * Opens files with POSIX calls and checks the opened descriptor's type, so a FIFO or device is
 * turned away. ReadRegularFile builds on this and reads in 64 KiB chunks.
 */
#include "playlist/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvellum {
namespace fs = std::filesystem;

int OpenRegularFile(const fs::path& path) {
    // O_NONBLOCK stops open from waiting on a FIFO that has no writer, so fstat gets to reject it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Regular files ignore O_NONBLOCK, but clear it so reads behave plainly.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const fs::path& path, std::string& bytes) {
    bytes.clear();
    int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

}  // namespace corvellum
