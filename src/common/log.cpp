#include "common/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

#include "common/paths.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

constexpr off_t kRotateAbove = 1048575;  // rotate once the file is past 1 MiB - 1
constexpr std::size_t kFormatBuffer = 2048;

std::mutex gLogMutex;
bool gActive = false;
fs::path gLogPath;

void WriteLocked(std::string_view tag, std::string_view message) {
    const std::string path = gLogPath.string();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kRotateAbove) {
        const std::string old = path + ".old";
        ::unlink(old.c_str());
        ::rename(path.c_str(), old.c_str());
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line;
    line.reserve(64 + tag.size() + message.size());
    line += stamp;
    line += '[';
    line += tag;
    line += "] ";
    line += message;
    line += "\r\n";
    // One write per line: with O_APPEND the line lands whole even if another process appends.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

void LogStartAt(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    {
        std::lock_guard lock(gLogMutex);
        gLogPath = file;
        gActive = true;
    }
    LogWrite("INIT", "Corvellum logger started");
}

void LogStart() {
    LogStartAt(StateFolder() / "corvellum.log");
}

void LogStop() {
    std::lock_guard lock(gLogMutex);
    if (!gActive) return;
    WriteLocked("EXIT", "Corvellum logger stopped");
    gActive = false;
}

bool LogActive() {
    std::lock_guard lock(gLogMutex);
    return gActive;
}

fs::path LogPath() {
    std::lock_guard lock(gLogMutex);
    return gLogPath;
}

void LogWrite(std::string_view tag, std::string_view message) {
    std::lock_guard lock(gLogMutex);
    if (!gActive) return;
    WriteLocked(tag, message);
}

void LogWriteF(std::string_view tag, const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    LogWrite(tag, buffer);
}

}  // namespace corvellum
