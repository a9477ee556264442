#include "storage/http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

namespace corvellum {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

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
    bool firstByteSeen = false;
    bool connected = false;
    Clock::time_point lastActivity{};
    Clock::time_point lastProgress{};
    DownloadFailure failure = DownloadFailure::None;  // set by our own callbacks
};

bool DiskFullError(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    if (!t->firstByteSeen) {
        t->firstByteSeen = true;
        // An error page is not the file asked for: nothing of it reaches the disk.
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299) {
            t->failure = DownloadFailure::HttpStatus;
            return CURL_WRITEFUNC_ERROR;
        }
        curl_off_t announced = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
                CURLE_OK &&
            announced > 0) {
            t->announced = static_cast<std::uint64_t>(announced);
            const std::optional<std::uint64_t> free = FreeBytes(t->folder);
            if (free && *free < t->announced + t->request->reserveBytes) {
                t->failure = DownloadFailure::DiskFull;
                return CURL_WRITEFUNC_ERROR;
            }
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
    return length;
}

size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
}

int OnConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->connected = true;
    t->lastActivity = Clock::now();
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

}  // namespace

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

    const std::filesystem::path part = PartialPath(request.target);
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(DiskFullError(errno) ? DownloadFailure::DiskFull : DownloadFailure::FileError);
    // The lock tells two downloads of one name apart; a .part left by a crash has none.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail(DownloadFailure::Busy);
    }
    auto discard = [&](DownloadFailure failure) {
        ::unlink(part.c_str());
        ::close(fd);
        return fail(failure);
    };
    if (::ftruncate(fd, 0) != 0) return discard(DownloadFailure::FileError);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return discard(DownloadFailure::Network);
    Transfer t;
    t.request = &request;
    t.curl = curl.get();
    t.fd = fd;
    t.folder = folder;
    t.lastActivity = Clock::now();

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
    const DownloadFailure published = Publish(part, request.target);
    if (published != DownloadFailure::None) return discard(published);
    ::close(fd);
    result.ok = true;
    result.failure = DownloadFailure::None;
    return result;
}

}  // namespace corvellum
