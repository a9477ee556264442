/*
 * Replaces a file in one step: the bytes go to a mkstemp temporary beside the target, are flushed
 * with fsync and renamed over the target, and then the folder is synced. A symlinked path is
 * resolved first, so the link's target is replaced and the link itself stays. The reason for the
 * last failure is kept per thread for callers. RemoveStaleTemporaryFiles deletes temporaries that
 * match the same naming pattern and are old enough.
 */
#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/log.h"

namespace corvellum {

namespace {

// Thread-local, so saves on different threads each see their own reason. It is cleared at the
// start of every WriteFileAtomically.
thread_local std::string t_lastWriteFailure;

// Loops because write may take fewer bytes than asked. EINTR retries, and any other error fails
// the whole write.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// When the path is not a symlink, or resolving it fails, the path is used as given.
std::filesystem::path ResolveTarget(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_symlink(file, ec)) {
        auto target = std::filesystem::weakly_canonical(file, ec);
        if (!ec) return target;
    }
    return file;
}

}  // namespace

std::string LastWriteFailure() {
    return t_lastWriteFailure;
}

void NoteWriteFailure(std::string reason) {
    t_lastWriteFailure = std::move(reason);
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& file, std::chrono::seconds minimumAge) {
    const std::filesystem::path target = ResolveTarget(file);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // mkstemp's suffix: six letters or digits.
    const std::string prefix = "." + target.filename().string() + ".";
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        bool suffixOk = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            suffixOk = suffixOk && std::isalnum(static_cast<unsigned char>(name[i]));
        }
        std::error_code fileError;
        if (!suffixOk || !it->is_regular_file(fileError)) continue;
        const auto written = it->last_write_time(fileError);
        // Files younger than minimumAge are skipped, so a temporary that a running save is still
        // writing survives.
        if (fileError || now - written < minimumAge) continue;
        if (std::filesystem::remove(it->path(), fileError)) {
            LogWriteF("SETTINGS", "Removed %s, left by an interrupted save", it->path().c_str());
            ++removed;
        }
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    t_lastWriteFailure.clear();
    const std::filesystem::path target = ResolveTarget(file);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // The temporary sits in the target's folder so that rename stays within one filesystem and
    // replaces the target atomically.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        t_lastWriteFailure = std::strerror(errno);
        LogWriteF("SETTINGS", "Cannot create a temporary file beside %s: %s", target.c_str(),
                  t_lastWriteFailure.c_str());
        return false;
    }
    // Keep the permissions of the file being replaced (mkstemp gives 0600).
    struct stat st {};
    // When the target does not exist yet, stat fails and the temporary keeps mkstemp's 0600.
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);

    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved at once, because close and rename may overwrite it.
    int savedErrno = errno;
    // A close error counts only when nothing failed earlier, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    // Every failure after mkstemp unlinks the temporary, and the target is left as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        t_lastWriteFailure = std::strerror(savedErrno);
        LogWriteF("SETTINGS", "Cannot write %s: %s", target.c_str(), t_lastWriteFailure.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder does not fail the save, because the new contents are
    // already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace corvellum
