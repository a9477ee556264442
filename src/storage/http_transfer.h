// One GET through libcurl with the bounds of HttpLimits; the building block of http.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
    bool refusedLocal = false;    // a redirect from a public address led to a local one
    // Where the address moved for good: the last one reached by permanent redirects (301, 308)
    // alone, when the transfer ended in a 2xx answer and that differs from the request's; else
    // empty.
    std::string movedTo;
};

HttpTransferResult PerformHttpGet(const HttpTransferRequest& request);

// True for an address (as text, IPv4 or IPv6 without brackets) of this machine or of a local
// network: loopback, unspecified, link-local, private (RFC 1918, unique local IPv6), the shared
// carrier range, and IPv4-mapped forms of these. False for anything else, names included.
bool IsLocalNetworkAddress(std::string_view address);

// Decides, for each connection of one transfer, whether it may be used: a transfer whose first
// connection went to a public address may not be led (by a redirect) to a local one, so that a
// server on the internet cannot make this machine fetch from its own or its network's services.
// The connected address is checked, not the name, which also defeats a name that changes its
// answer between two look-ups.
class RedirectGuard {
  public:
    // takenAsPublic: "address:port" of one endpoint to treat as public (a local server standing in
    // for a public one); empty for none.
    explicit RedirectGuard(std::string takenAsPublic = {})
        : takenAsPublic_(std::move(takenAsPublic)) {}
    // For an address named by a document: the document's own first address counts as this
    // transfer's first one (local or not).
    void startFrom(bool local) {
        first_ = false;
        firstLocal_ = local;
    }
    // Whether the url's host (a name is looked up) is local in the sense of allow(); false when
    // it cannot be told.
    bool isLocalUrl(std::string_view url) const;
    // True when the connection to address:port may carry the next request.
    bool allow(const char* address, int port);

  private:
    std::string takenAsPublic_;
    bool first_ = true;
    bool firstLocal_ = false;
};

// Splits "A: b\r\nC: d\r\n" into lines, dropping empty ones.
std::vector<std::string> SplitHeaderLines(std::string_view text);

}  // namespace corvellum
