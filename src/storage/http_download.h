// Downloads one http(s) URL into a file: the bytes go to "<target>.part", which becomes the
// target only when the transfer is whole (a 2xx answer, no transfer error, the announced length
// reached, no stall); otherwise the partial file is deleted. Podcast episodes and program updates
// go through here. The folder may be shared with others: the .part is never a link or a file
// someone else owns, and nothing is written to it before a 2xx answer starts.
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
    Stalled,       // no byte for longer than the receive time-out, or slower than the minimum
    DiskFull,      // no space left (or the file size limit reached)
    FileError,     // the file could not be created, written or renamed, or the .part was not ours
    TooLarge,      // the body is (or is announced) larger than the size cap
    TimedOut,      // the whole transfer took longer than its total time
    LocalAddress,  // a redirect from a public address led to a local one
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
    // Slower than minBytesPerSecond on average over a whole window is a stall too: a server that
    // drips a byte now and then must not hold a download slot for ever. 0 = no minimum.
    std::uint32_t minBytesPerSecond = 512;
    std::chrono::milliseconds slowWindow{120'000};
    // Longest the whole transfer may take; 0 = no bound.
    std::chrono::milliseconds totalTimeout{0};
    // Largest body accepted; 0 = no cap.
    std::uint64_t maxBytes = 0;
    int maxRedirects = 10;
    bool httpsOnly = false;  // refuse plain http, also after a redirect
    // Space that must stay free on the target's disk besides the file itself; checked before the
    // transfer, against the announced length and again as the file grows.
    std::uint64_t reserveBytes = std::uint64_t{16} << 20;
    // "address:port" of a local server that stands in for a public one (tests); see
    // RedirectGuard.
    std::string endpointTakenAsPublic;
    // The address of the document that named url (a feed for its episodes), empty for none: when
    // that document came from a public address, url may not lead to a local one either.
    std::string origin;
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

// Deletes the ".part" files in folder (not below it) that a crash or a kill left behind: regular
// files of this user, last written more than maxAge ago, that no running download holds. Links
// and others' files stay. Returns how many were deleted.
int RemoveStalePartials(const std::filesystem::path& folder, std::chrono::seconds maxAge);

// Bytes free for an unprivileged writer on the disk that holds path (or its nearest existing
// parent); nullopt when it cannot be told.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& path);

// English words for the log ("disk full", "HTTP status 404" is built by the caller).
const char* DownloadFailureName(DownloadFailure failure);

}  // namespace corvellum
