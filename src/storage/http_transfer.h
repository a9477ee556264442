// One GET through libcurl with the bounds of HttpLimits; the building block of http.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/http.h"

namespace corvellum {

struct HttpCredentials {
    std::string userName;
    std::string password;
};

struct HttpTransferRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value" lines, sent in this order
    bool sendAccept = true;            // false: the request carries no Accept line at all
    std::optional<HttpCredentials> credentials;
    HttpLimits limits;
    // When set, the transfer stops soon after it becomes true (the caller keeps it alive).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpTransferResult {
    std::uint32_t errorCode = 0;  // libcurl result code; 0 on success
    std::uint32_t status = 0;     // status of the last response; 0 when none arrived
    std::string body;             // on failure, what arrived before it (at most the limit)
};

HttpTransferResult PerformHttpGet(const HttpTransferRequest& request);

// Splits "A: b\r\nC: d\r\n" into lines, dropping empty ones.
std::vector<std::string> SplitHeaderLines(std::string_view text);

}  // namespace corvellum
