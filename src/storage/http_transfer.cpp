/*
 * Performs one bounded HTTP or HTTPS GET through libcurl and reports the outcome in an
 * HttpTransferResult. PerformHttpGet keeps a TransferState on its stack and hands it to four
 * libcurl callbacks. OnBody collects the body up to the byte limit, and OnHeader tracks which
 * responses were permanent redirects. OnConnected asks a RedirectGuard whether each connected
 * address may be used, and OnProgress enforces cancellation and the total and receive time-outs.
 * The callbacks stop a transfer only by setting a flag and returning an error code. Afterwards
 * PerformHttpGet turns the first flag set into the reported error.
 */
#include "storage/http_transfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace corvellum {
namespace {

using Clock = std::chrono::steady_clock;

bool EnsureCurlReady() {
    // curl_global_init is not safe to race with other curl calls; workers fetch concurrently.
    static std::once_flag once;
    // Stays false after a failed init: call_once does not run the lambda again, so every later
    // call reports the same failure.
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// Per-transfer state shared with the libcurl callbacks.
struct TransferState {
    // Points at the result's body, which outlives the callbacks because they run only inside
    // curl_easy_perform.
    std::string* body = nullptr;
    std::size_t maxBody = 0;
    std::chrono::milliseconds receiveTimeout{0};
    std::chrono::milliseconds totalTimeout{0};
    const std::atomic<bool>* cancel = nullptr;
    Clock::time_point started{};
    // Refreshed by every header chunk, body chunk and connection; OnProgress measures silence from
    // here.
    Clock::time_point lastActivity{};
    bool connected = false;
    bool overLimit = false;
    bool stalled = false;
    bool cancelled = false;
    CURL* curl = nullptr;
    bool (*stopAtBody)(std::string_view) = nullptr;
    // Set at the first body chunk, so stopAtBody is asked at most once per transfer.
    bool bodyStarted = false;
    bool stoppedAtBody = false;
    RedirectGuard* guard = nullptr;
    bool refusedLocal = false;
    // The address reached through permanent moves alone, while the chain of them lasts.
    std::string permanentUrl;
    bool permanentChain = true;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const size_t length = size * count;
    state->lastActivity = Clock::now();
    // libcurl reports the Content-Type of the response being received, so the predicate judges the
    // response the body belongs to. Returning the write error aborts the transfer, and
    // PerformHttpGet reports that case as success with stoppedAtBody.
    if (state->stopAtBody && !state->bodyStarted) {
        state->bodyStarted = true;
        const char* type = nullptr;
        curl_easy_getinfo(state->curl, CURLINFO_CONTENT_TYPE, &type);
        if (state->stopAtBody(type ? std::string_view(type) : std::string_view())) {
            state->stoppedAtBody = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // The code compares against the room left instead of adding to the size, which cannot overflow
    // because the body never grows past maxBody. Example: maxBody 100, body 90 and a chunk of 30
    // gives 30 > 10, so 10 bytes are kept, the body ends at exactly 100 and the transfer stops.
    if (length > state->maxBody - state->body->size()) {
        state->body->append(data, state->maxBody - state->body->size());
        state->overLimit = true;
        return CURL_WRITEFUNC_ERROR;
    }
    state->body->append(data, length);
    return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    state->lastActivity = Clock::now();
    const std::string_view line(data, size * count);
    // Each response starts with its status line, while libcurl's effective address is the one
    // that response answers. An authentication challenge is answered at the same address.
    if (state->permanentChain && line.starts_with("HTTP/")) {
        // The effective URL is read before the status is judged, so the address that answered a
        // 302 is still kept. Example: A answers 301 to B, B answers 302 to C and C answers 200.
        // permanentUrl becomes A, then B, and C is never recorded, so movedTo is B.
        const char* url = nullptr;
        if (curl_easy_getinfo(state->curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
            state->permanentUrl = url;
        }
        const std::size_t space = line.find(' ');
        const std::string_view code =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 3);
        // 401 and 407 keep the chain because the challenged request is repeated at the same
        // address. Any other code, 2xx included, ends the chain, and later status lines are then
        // ignored. A status line without a space yields an empty code and also ends it.
        state->permanentChain = code == "301" || code == "308" || code == "401" || code == "407";
    }
    return size * count;
}

// Called once a connection (and its TLS handshake) is up; from here the receive time-out
// applies, before it only the connect time-out does.
int OnConnected(void* user, char* address, char*, int port, int) {
    auto* state = static_cast<TransferState*>(user);
    // A refusal aborts before the request goes out, and the flag lets PerformHttpGet report
    // refusedLocal instead of a generic callback error.
    if (!state->guard->allow(address, port)) {
        state->refusedLocal = true;
        return CURL_PREREQFUNC_ABORT;
    }
    // connected turns on the receive time-out in OnProgress, and lastActivity is reset so that
    // time spent connecting does not count as silence.
    state->connected = true;
    state->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// A receive time-out in the sense of a socket's: no byte for that long, however long the whole
// transfer takes.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* state = static_cast<TransferState*>(user);
    // The checks run in this order, so a cancel wins over a time-out noticed in the same call; any
    // non-zero return makes libcurl abort the transfer.
    if (state->cancel && state->cancel->load()) {
        state->cancelled = true;
        return 1;
    }
    // A totalTimeout of zero means no overall limit; it counts from before the connection, unlike
    // the receive time-out.
    if (state->totalTimeout.count() > 0 && Clock::now() - state->started > state->totalTimeout) {
        state->stalled = true;
        return 1;
    }
    if (state->connected && Clock::now() - state->lastActivity > state->receiveTimeout) {
        state->stalled = true;
        return 1;
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool IsLocalIpv4(std::uint32_t a) {
    // Compares leading bits only. For bits 12 both values are shifted right by 20, so every
    // address sharing those 12 leading bits with net matches.
    const auto in = [a](std::uint32_t net, int bits) {
        return (a >> (32 - bits)) == (net >> (32 - bits));
    };
    return in(0x00000000, 8) || in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) ||
           in(0xC0A80000, 16) || in(0xA9FE0000, 16) || in(0x64400000, 10);
}

}  // namespace

bool IsLocalNetworkAddress(std::string_view address) {
    const std::string text(address);
    in_addr v4{};
    // IPv4 text is tried first; ntohl puts the address in host order, the order in which
    // IsLocalIpv4's prefixes are written.
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return IsLocalIpv4(ntohl(v4.s_addr));
    in6_addr v6{};
    // Text that parses as neither family, host names included, counts as not local.
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_V4MAPPED(&v6) || IN6_IS_ADDR_V4COMPAT(&v6)) {
        // Mapped and compatible forms carry an IPv4 address in their last four bytes, assembled
        // here most significant first, so such a form is classed like the IPv4 address itself.
        const std::uint32_t a = (std::uint32_t{v6.s6_addr[12]} << 24) |
                                (std::uint32_t{v6.s6_addr[13]} << 16) |
                                (std::uint32_t{v6.s6_addr[14]} << 8) | v6.s6_addr[15];
        return IsLocalIpv4(a);
    }
    // The mask keeps the top seven bits, so first bytes FC and FD both match.
    const bool uniqueLocal = (v6.s6_addr[0] & 0xFE) == 0xFC;
    return IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6) ||
           IN6_IS_ADDR_LINKLOCAL(&v6) || IN6_IS_ADDR_SITELOCAL(&v6) || uniqueLocal;
}

bool RedirectGuard::allow(const char* address, int port) {
    const std::string text = address ? address : "";
    // The takenAsPublic endpoint counts as public only at that exact address and port; an empty
    // setting matches nothing.
    const bool local =
        IsLocalNetworkAddress(text) &&
        (takenAsPublic_.empty() || takenAsPublic_ != text + ":" + std::to_string(port));
    // The first connection is always allowed and fixes whether the transfer started local.
    // Example: a public first address followed by a redirect to loopback gives local true and
    // firstLocal_ false, so the call returns false. A transfer that started local may go anywhere.
    if (first_) {
        first_ = false;
        firstLocal_ = local;
        return true;
    }
    return firstLocal_ || !local;
}

bool RedirectGuard::isLocalUrl(std::string_view url) const {
    if (!EnsureCurlReady()) return false;
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    const std::string text(url);
    char* host = nullptr;
    char* port = nullptr;
    bool local = false;
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string name = host;
        // A URL's host keeps an IPv6 literal in brackets, which getaddrinfo and inet_pton do not
        // accept.
        if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
            name = name.substr(1, name.size() - 2);
        }
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // Only the first look-up result is judged. CURLU_DEFAULT_PORT fills in the scheme's port,
        // so the "address:port" text compared with takenAsPublic_ always has a port.
        if (getaddrinfo(name.c_str(), port, &hints, &found) == 0 && found) {
            char address[INET6_ADDRSTRLEN] = {};
            const void* bytes =
                found->ai_family == AF_INET6
                    ? static_cast<const void*>(
                          &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr)
                    : static_cast<const void*>(
                          &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
            if (inet_ntop(found->ai_family, bytes, address, sizeof address)) {
                local = IsLocalNetworkAddress(address) &&
                        takenAsPublic_ != std::string(address) + ":" + port;
            }
            freeaddrinfo(found);
        }
    }
    // curl_free accepts null, so cleanup is the same whichever step failed.
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return local;
}

std::vector<std::string> SplitHeaderLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Either \r or \n ends a line, so a CRLF pair leaves an empty piece that the next check
        // drops. Example: "A: b\r\nC: d" yields "A: b" and "C: d".
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) lines.emplace_back(line);
        // npos means no terminator was left, and substr has already taken the rest.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

HttpTransferResult PerformHttpGet(const HttpTransferRequest& request) {
    HttpTransferResult result;
    // libcurl reads the URL as a C string: an embedded NUL would silently fetch a shorter URL.
    if (request.url.find('\0') != std::string::npos) {
        result.errorCode = CURLE_URL_MALFORMAT;
        return result;
    }
    if (!EnsureCurlReady()) {
        result.errorCode = CURLE_FAILED_INIT;
        return result;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.errorCode = CURLE_FAILED_INIT;
        return result;
    }

    std::vector<std::string> lines = request.headers;
    if (!request.sendAccept) lines.emplace_back("Accept:");  // removes libcurl's "Accept: */*"
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        // On failure curl_slist_append leaves the existing list untouched, so it is freed here,
        // before the unique_ptr owns it.
        if (!grown) {
            curl_slist_free_all(list);
            result.errorCode = CURLE_OUT_OF_MEMORY;
            return result;
        }
        list = grown;
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(list);

    // state and guard live in this frame; libcurl calls back into them only during
    // curl_easy_perform below.
    TransferState state;
    state.body = &result.body;
    state.maxBody = request.limits.maxBodyBytes;
    state.receiveTimeout = request.limits.receiveTimeout;
    state.totalTimeout = request.limits.totalTimeout;
    state.cancel = request.limits.cancel;
    state.started = Clock::now();
    state.stopAtBody = request.stopAtBody;
    // One guard per transfer, so this request's first connection alone decides where later
    // redirects may lead.
    RedirectGuard guard(request.limits.endpointTakenAsPublic);
    state.guard = &guard;

    CURL* h = curl.get();
    state.curl = h;
    const std::string userAgent(kHttpUserAgent);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Only web schemes, also after a redirect: no file://, ftp:// or others reached by a
    // document or a server.
    const char* schemes = request.httpsOnly ? "https" : "http,https";
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.limits.maxRedirects));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // signals are process-wide; workers share them
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.limits.connectTimeout.count()));
    // Lets libcurl refuse a response whose announced size is too large; OnBody enforces the same
    // limit on the bytes actually received.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.limits.maxBodyBytes));
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // Every answer here is a document: accept and decode whatever compression libcurl knows
    // (static hosts send a kept .xml.gz as Content-Encoding: gzip). The size limit applies to
    // the decoded bytes, so a small bomb stops at the limit like a large body.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (request.credentials) {
        curl_easy_setopt(h, CURLOPT_USERNAME, request.credentials->userName.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.credentials->password.c_str());
        // Sent only in answer to a challenge, with the strongest scheme the server offers.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        // libcurl then does not pass the credentials on to another host after a redirect.
        curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &state);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    // Without this libcurl never calls OnProgress, and neither cancellation nor the time-outs
    // would be checked.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    // Status and type are read whatever the outcome, so a failed transfer still reports its last
    // response.
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0) {
        result.status = static_cast<std::uint32_t>(status);
    }
    const char* contentType = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        result.contentType = contentType;
    }
    // Our own aborts surface as generic callback errors; report what actually happened.
    if (state.refusedLocal) {
        result.refusedLocal = true;
        result.errorCode = CURLE_ABORTED_BY_CALLBACK;
    } else if (state.stoppedAtBody) {
        // A stop asked for by stopAtBody counts as success, with errorCode 0, although the body is
        // incomplete.
        result.stoppedAtBody = true;
        result.errorCode = 0;
    } else if (state.cancelled) {
        result.cancelled = true;
        result.errorCode = CURLE_ABORTED_BY_CALLBACK;
    } else if (state.stalled) {
        result.errorCode = CURLE_OPERATION_TIMEDOUT;
    } else if (state.overLimit) {
        result.errorCode = CURLE_FILESIZE_EXCEEDED;
    } else {
        result.errorCode = static_cast<std::uint32_t>(code);
    }
    const bool answered = result.errorCode == 0 && result.status >= 200 && result.status <= 299;
    // movedTo is filled only for a finished 2xx answer, and only when the permanent chain ended at
    // an address textually different from the requested URL.
    if (answered && !state.permanentUrl.empty() && state.permanentUrl != request.url) {
        result.movedTo = state.permanentUrl;
    }
    return result;
}

}  // namespace corvellum
