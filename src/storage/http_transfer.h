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
    bool httpsOnly = false;            // refuse plain http, also after a redirect
    std::optional<HttpCredentials> credentials;
    HttpLimits limits;
    // Asked once, when the first body bytes of the final response arrive; true ends the transfer
    // there (HttpTransferResult::stoppedAtBody). Lets a caller that expects a document leave an
    // endless audio answer alone.
    bool (*stopAtBody)(std::string_view contentType) = nullptr;
};

struct HttpTransferResult {
    std::uint32_t errorCode = 0;  // libcurl result code; 0 on success
    std::uint32_t status = 0;     // status of the last response; 0 when none arrived
    std::string body;             // on failure, what arrived before it (at most the limit)
    std::string contentType;      // Content-Type of the last response; empty when none
    bool cancelled = false;       // stopped through HttpLimits::cancel
    bool stoppedAtBody = false;   // stopped by HttpTransferRequest::stopAtBody (errorCode 0)
};

HttpTransferResult PerformHttpGet(const HttpTransferRequest& request);

// Splits "A: b\r\nC: d\r\n" into lines, dropping empty ones.
std::vector<std::string> SplitHeaderLines(std::string_view text);

}  // namespace corvellum
