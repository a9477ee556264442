#include "common/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Where the user information of a URL ends at the latest: the path, query or fragment, or
// whatever cannot be part of an address in running text.
constexpr std::string_view kAuthorityEnd = "/?#\\ \t\r\n\"'<>";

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

std::string RedactUrlCredentials(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t mark = text.find("://"); mark != std::string_view::npos;
         mark = text.find("://", mark + 3)) {
        const std::size_t start = mark + 3;
        const std::size_t end = std::min(text.find_first_of(kAuthorityEnd, start), text.size());
        const std::size_t at = text.substr(start, end - start).rfind('@');
        if (at == std::string_view::npos) continue;
        out.append(text.substr(from, start - from));
        out += "***";
        from = start + at;
        mark = from;
    }
    if (from == 0) return std::string(text);
    out.append(text.substr(from));
    return out;
}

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
    // Addresses of password-protected feeds and downloads carry "user:password@": never kept.
    const std::string redacted = RedactUrlCredentials(message);
    std::lock_guard lock(gLogMutex);
    if (!gActive) return;
    WriteLocked(tag, redacted);
}

void LogWriteF(std::string_view tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // Formatted whole and redacted before the cut, so that a cut inside an address cannot
    // leave its credentials without the "@" that marks them.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    std::string redacted = RedactUrlCredentials(text);
    if (redacted.size() > kFormatBuffer - 1) redacted.resize(kFormatBuffer - 1);
    std::lock_guard lock(gLogMutex);
    if (!gActive) return;
    WriteLocked(tag, redacted);
}

}  // namespace corvellum
