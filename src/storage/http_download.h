// Downloads one http(s) URL into a file: the bytes go to "<target>.part", which becomes the
// target only when the transfer is whole (a 2xx answer, no transfer error, the announced length
// reached, no stall); otherwise the partial file is deleted. Podcast episodes, YouTube downloads
// and program updates all go through here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "storage/http_transfer.h"

namespace corvellum {

enum class DownloadFailure {
    None,
    Cancelled,     // the cancel flag was set
    BadUrl,        // not http(s), or a redirect to another scheme
    Network,       // connection, TLS, name resolution, a cut transfer
    HttpStatus,    // the server answered with a status outside 2xx
    Incomplete,    // fewer bytes than announced arrived
    Stalled,       // no byte for longer than the receive time-out
    DiskFull,      // no space left (or the file size limit reached)
    FileError,     // the file could not be created, written or renamed
    TargetExists,  // the target appeared meanwhile; it is never replaced
    Busy,          // another download is writing the same .part file
};

struct HttpDownloadRequest {
    std::string url;
    std::filesystem::path target;
    std::optional<HttpCredentials> credentials;
    // Called on the downloading thread about every 250 ms and once at the end; total is 0 when
    // the server did not announce a length.
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
    // Set from any thread to abort the transfer within a second.
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::milliseconds receiveTimeout{60'000};  // longest wait for the next byte
    int maxRedirects = 10;
    bool httpsOnly = false;  // refuse plain http, also after a redirect
    // Space that must stay free on the target's disk besides the file itself.
    std::uint64_t reserveBytes = std::uint64_t{16} << 20;
};

struct HttpDownloadResult {
    bool ok = false;
    DownloadFailure failure = DownloadFailure::None;
    std::uint32_t status = 0;     // HTTP status of the last answer; 0 when none
    std::uint32_t curlCode = 0;   // libcurl result code; 0 when it reported none
    std::uint64_t bytes = 0;      // body bytes written
    std::uint64_t announced = 0;  // the announced length; 0 when unknown
};

// Blocks until the download ends. Never replaces an existing target.
HttpDownloadResult HttpDownload(const HttpDownloadRequest& request);

// The partial file a download of target writes.
std::filesystem::path PartialPath(const std::filesystem::path& target);

// Bytes free for an unprivileged writer on the disk that holds path (or its nearest existing
// parent); nullopt when it cannot be told.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& path);

// English words for the log ("disk full", "HTTP status 404" is built by the caller).
const char* DownloadFailureName(DownloadFailure failure);

}  // namespace corvellum
