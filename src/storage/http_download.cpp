#include "storage/http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

namespace corvellum {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// Free space is measured again after this many bytes: other writers share the disk.
constexpr std::uint64_t kSpaceCheckBytes = std::uint64_t{1} << 20;

bool CurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

bool HasWebScheme(const std::string& url) {
    std::string head = url.substr(0, 8);
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return head.starts_with("http://") || head.starts_with("https://");
}

struct Transfer {
    const HttpDownloadRequest* request = nullptr;
    CURL* curl = nullptr;
    int fd = -1;
    std::filesystem::path folder;
    std::uint64_t written = 0;
    std::uint64_t announced = 0;
    // Bytes that may still be written before the disk's free space falls to the reserve, as of
    // the last measure; unchecked bytes since then.
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t sinceSpaceCheck = 0;
    bool firstByteSeen = false;
    bool connected = false;
    Clock::time_point started{};
    Clock::time_point lastActivity{};
    Clock::time_point lastProgress{};
    Clock::time_point windowStart{};
    std::uint64_t windowBytes = 0;
    RedirectGuard* guard = nullptr;
    DownloadFailure failure = DownloadFailure::None;  // set by our own callbacks
};

bool DiskFullError(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// Measures the room left above the reserve; false when there is none for `wanted` more bytes.
bool MeasureRoom(Transfer* t, std::uint64_t wanted) {
    t->sinceSpaceCheck = 0;
    const std::optional<std::uint64_t> free = FreeBytes(t->folder);
    if (!free) return true;  // cannot be told: the write itself will say
    const std::uint64_t reserve = t->request->reserveBytes;
    t->room = *free > reserve ? *free - reserve : 0;
    return wanted <= t->room;
}

// The first body byte of the final answer: nothing is written before the status is known.
bool StartBody(Transfer* t) {
    // An error page is not the file asked for: nothing of it reaches the disk.
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        t->failure = DownloadFailure::HttpStatus;
        return false;
    }
    // A stale .part of ours is emptied only now, when something replaces it.
    if (::ftruncate(t->fd, 0) != 0) {
        t->failure = DownloadFailure::FileError;
        return false;
    }
    curl_off_t announced = -1;
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0) {
        t->announced = static_cast<std::uint64_t>(announced);
    }
    const std::uint64_t cap = t->request->maxBytes;
    if (cap > 0 && t->announced > cap) {
        t->failure = DownloadFailure::TooLarge;
        return false;
    }
    if (!MeasureRoom(t, t->announced)) {
        t->failure = DownloadFailure::DiskFull;
        return false;
    }
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    t->windowBytes += length;
    if (!t->firstByteSeen) {
        t->firstByteSeen = true;
        if (!StartBody(t)) return CURL_WRITEFUNC_ERROR;
    }
    const std::uint64_t cap = t->request->maxBytes;
    if (cap > 0 && length > cap - t->written) {
        t->failure = DownloadFailure::TooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    // The file never takes the disk below the reserve, however long the body turns out to be.
    if (t->sinceSpaceCheck >= kSpaceCheckBytes || length > t->room) {
        if (!MeasureRoom(t, length)) {
            t->failure = DownloadFailure::DiskFull;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(t->fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            t->failure =
                DiskFullError(errno) ? DownloadFailure::DiskFull : DownloadFailure::FileError;
            return CURL_WRITEFUNC_ERROR;
        }
        done += static_cast<size_t>(n);
        t->written += static_cast<std::uint64_t>(n);
    }
    t->room -= length;
    t->sinceSpaceCheck += length;
    return length;
}

size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
}

int OnConnected(void* user, char* address, char*, int port, int) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->guard->allow(address, port)) {
        t->failure = DownloadFailure::LocalAddress;
        return CURL_PREREQFUNC_ABORT;
    }
    t->connected = true;
    t->lastActivity = Clock::now();
    t->windowStart = t->lastActivity;
    t->windowBytes = 0;
    return CURL_PREREQFUNC_OK;
}

// libcurl calls this at least once a second even while nothing arrives: the place to notice a
// cancel and a stall.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const HttpDownloadRequest& r = *t->request;
    if (r.cancel && r.cancel->load()) {
        t->failure = DownloadFailure::Cancelled;
        return 1;
    }
    const Clock::time_point at = Clock::now();
    if (t->connected && at - t->lastActivity > r.receiveTimeout) {
        t->failure = DownloadFailure::Stalled;
        return 1;
    }
    if (r.totalTimeout.count() > 0 && at - t->started > r.totalTimeout) {
        t->failure = DownloadFailure::TimedOut;
        return 1;
    }
    if (t->connected && r.minBytesPerSecond > 0 && at - t->windowStart >= r.slowWindow) {
        const auto seconds = std::chrono::duration<double>(at - t->windowStart).count();
        if (static_cast<double>(t->windowBytes) < seconds * r.minBytesPerSecond) {
            t->failure = DownloadFailure::Stalled;
            return 1;
        }
        t->windowStart = at;
        t->windowBytes = 0;
    }
    if (r.progress && now > 0 && at - t->lastProgress >= kProgressInterval) {
        t->lastProgress = at;
        r.progress(static_cast<std::uint64_t>(now),
                   total > 0 ? static_cast<std::uint64_t>(total) : 0);
    }
    return 0;
}

DownloadFailure FailureOfCode(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return DownloadFailure::BadUrl;
        case CURLE_PARTIAL_FILE:
            return DownloadFailure::Incomplete;
        case CURLE_OPERATION_TIMEDOUT:
            return DownloadFailure::Stalled;
        case CURLE_WRITE_ERROR:
            return DownloadFailure::FileError;
        default:
            return DownloadFailure::Network;
    }
}

// Moves the finished file into place without replacing anything there.
DownloadFailure Publish(const std::filesystem::path& part, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return DownloadFailure::None;
    }
    if (errno == EEXIST) return DownloadFailure::TargetExists;
    if (errno != EINVAL && errno != ENOSYS) return DownloadFailure::FileError;
    // A file system without the no-replace rename: look first, then rename.
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) return DownloadFailure::TargetExists;
    return ::rename(part.c_str(), target.c_str()) == 0 ? DownloadFailure::None
                                                       : DownloadFailure::FileError;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// A file larger than RLIMIT_FSIZE would otherwise kill the whole program with SIGXFSZ; ignored,
// the write fails with EFBIG and the download says the disk is full. A disposition someone else
// chose is left alone.
void IgnoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

// A regular file of this user with no other name: the only kind of .part we write into.
bool IsOwnPlainFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// Opens the partial file without following a link: a new one, or a stale one of ours. A link, a
// fifo, a directory, a hard link or another user's file under that name is refused (-1 with
// failure set); nothing of it is touched.
int OpenPartial(const std::filesystem::path& part, DownloadFailure& failure) {
    // O_NONBLOCK: opening a planted fifo must not wait for a reader.
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(part.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) fd = ::open(part.c_str(), kFlags);
    if (fd < 0) {
        failure = DiskFullError(errno) ? DownloadFailure::DiskFull : DownloadFailure::FileError;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !IsOwnPlainFile(info)) {
        ::close(fd);
        failure = DownloadFailure::FileError;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// True while the name still leads to the file we wrote through fd (nobody swapped it).
bool StillOurs(const std::filesystem::path& part, int fd) {
    struct stat named {};
    struct stat open {};
    return ::lstat(part.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino && IsOwnPlainFile(named);
}

}  // namespace

int RemoveStalePartials(const std::filesystem::path& folder, std::chrono::seconds maxAge) {
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return 0;
    const auto now = std::chrono::system_clock::now();
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path path = it->path();
        if (path.extension() != ".part") continue;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !IsOwnPlainFile(info)) continue;
        const auto written =
            std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
        if (now - written < maxAge) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        // A running download holds the lock; and the name must still be the file looked at.
        struct stat open {};
        const bool same =
            ::fstat(fd, &open) == 0 && open.st_dev == info.st_dev && open.st_ino == info.st_ino;
        if (same && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(path.c_str()) == 0) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

std::filesystem::path PartialPath(const std::filesystem::path& target) {
    std::filesystem::path part = target;
    part += ".part";
    return part;
}

std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& path) {
    std::filesystem::path probe = path.empty() ? std::filesystem::path(".") : path;
    std::error_code ec;
    while (!std::filesystem::exists(probe, ec) && probe.has_parent_path() &&
           probe.parent_path() != probe) {
        probe = probe.parent_path();
    }
    struct statvfs info {};
    if (::statvfs(probe.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

const char* DownloadFailureName(DownloadFailure failure) {
    switch (failure) {
        case DownloadFailure::None:
            return "none";
        case DownloadFailure::Cancelled:
            return "cancelled";
        case DownloadFailure::BadUrl:
            return "not an http(s) address";
        case DownloadFailure::Network:
            return "network error";
        case DownloadFailure::HttpStatus:
            return "HTTP error status";
        case DownloadFailure::Incomplete:
            return "incomplete transfer";
        case DownloadFailure::Stalled:
            return "transfer stalled";
        case DownloadFailure::DiskFull:
            return "disk full";
        case DownloadFailure::FileError:
            return "file error";
        case DownloadFailure::TargetExists:
            return "file exists";
        case DownloadFailure::Busy:
            return "already downloading";
        case DownloadFailure::TooLarge:
            return "larger than allowed";
        case DownloadFailure::TimedOut:
            return "took too long";
        case DownloadFailure::LocalAddress:
            return "redirect to a local address refused";
    }
    return "unknown";
}

HttpDownloadResult HttpDownload(const HttpDownloadRequest& request) {
    HttpDownloadResult result;
    auto fail = [&](DownloadFailure failure) {
        result.ok = false;
        result.failure = failure;
        return result;
    };
    if (!HasWebScheme(request.url) || request.url.find('\0') != std::string::npos) {
        return fail(DownloadFailure::BadUrl);
    }
    if (request.target.empty()) return fail(DownloadFailure::FileError);
    std::error_code ec;
    if (std::filesystem::exists(request.target, ec)) return fail(DownloadFailure::TargetExists);
    const std::filesystem::path folder = request.target.has_parent_path()
                                             ? request.target.parent_path()
                                             : std::filesystem::path(".");
    if (const auto free = FreeBytes(folder); free && *free < request.reserveBytes) {
        return fail(DownloadFailure::DiskFull);
    }
    if (!CurlReady()) return fail(DownloadFailure::Network);
    IgnoreFileSizeSignal();

    const std::filesystem::path part = PartialPath(request.target);
    DownloadFailure openFailure = DownloadFailure::None;
    const int fd = OpenPartial(part, openFailure);
    if (fd < 0) return fail(openFailure);
    // The lock tells two downloads of one name apart; a .part left by a crash has none.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail(DownloadFailure::Busy);
    }
    auto discard = [&](DownloadFailure failure) {
        // Only the file we wrote; a name swapped meanwhile is left to its owner.
        if (StillOurs(part, fd)) ::unlink(part.c_str());
        ::close(fd);
        return fail(failure);
    };

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return discard(DownloadFailure::Network);
    Transfer t;
    t.request = &request;
    t.curl = curl.get();
    t.fd = fd;
    t.folder = folder;
    t.started = Clock::now();
    t.lastActivity = t.started;
    t.windowStart = t.started;
    RedirectGuard guard(request.endpointTakenAsPublic);
    if (!request.origin.empty()) guard.startFrom(guard.isLocalUrl(request.origin));
    t.guard = &guard;

    CURL* h = curl.get();
    const std::string userAgent(kHttpUserAgent);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    const char* schemes = request.httpsOnly ? "https" : "http,https";
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    if (request.credentials) {
        curl_easy_setopt(h, CURLOPT_USERNAME, request.credentials->userName.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.credentials->password.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0) {
        result.status = static_cast<std::uint32_t>(status);
    }
    result.curlCode = static_cast<std::uint32_t>(code);
    result.bytes = t.written;
    result.announced = t.announced;
    if (request.progress && t.written > 0) request.progress(t.written, t.announced);

    if (t.failure != DownloadFailure::None) return discard(t.failure);
    if (code != CURLE_OK) return discard(FailureOfCode(code));
    if (status < 200 || status > 299) return discard(DownloadFailure::HttpStatus);
    if (t.written == 0 || (t.announced > 0 && t.written != t.announced)) {
        return discard(DownloadFailure::Incomplete);
    }
    if (::fsync(fd) != 0) {
        return discard(DiskFullError(errno) ? DownloadFailure::DiskFull
                                            : DownloadFailure::FileError);
    }
    if (!StillOurs(part, fd)) return discard(DownloadFailure::FileError);
    const DownloadFailure published = Publish(part, request.target);
    if (published != DownloadFailure::None) return discard(published);
    ::close(fd);
    result.ok = true;
    result.failure = DownloadFailure::None;
    return result;
}

}  // namespace corvellum
