/*
 * Builds an HttpTransferRequest for each public GET helper, runs it through PerformHttpGet and
 * passes the result to FinishFetch, which fills the optional diagnostics and decodes the body.
 * HttpGet and HttpGetWithCredentials check the scheme first through DiagnosticGet. HttpGetText and
 * HttpGetPlain pass any URL through. Any nonzero transfer error code gives the empty text.
 */
#include "storage/http.h"

#include <curl/curl.h>

#include <optional>
#include <utility>

#include "common/utf.h"
#include "storage/http_transfer.h"

namespace corvellum {
namespace {

constexpr std::size_t kPreviewBytes = 400;

bool HasWebScheme(std::string_view url) {
    // Exact case on purpose: the feed and search callers always write these in lower case.
    return url.starts_with("https://") || url.starts_with("http://");
}

// Diagnostics are filled before the error check, so a failed fetch still reports its status, byte
// count and preview.
std::string FinishFetch(const HttpTransferResult& result, FetchDiagnostics* diagnostics) {
    if (diagnostics) {
        diagnostics->status = result.status;
        diagnostics->errorCode = result.errorCode;
        diagnostics->errorText = HttpErrorText(result.errorCode);
        diagnostics->bytesReceived = result.body.size();
        // Cut before decoding, so a preview also stops at the first NUL and may end inside a
        // multi-byte character.
        diagnostics->preview =
            DecodeHttpBody(std::string_view(result.body).substr(0, kPreviewBytes));
        diagnostics->movedTo = result.movedTo;
    }
    // A cut-off body is a failure: half a feed or half a JSON answer would be read as if whole.
    if (result.errorCode != 0) return {};
    return DecodeHttpBody(result.body);
}

std::string DiagnosticGet(std::string_view url, std::optional<HttpCredentials> credentials,
                          FetchDiagnostics* diagnostics, const HttpLimits& limits) {
    // Only errorText is set here; the other diagnostic fields keep the zeros the caller gave them.
    if (!HasWebScheme(url)) {
        if (diagnostics) diagnostics->errorText = std::string(kUnsupportedUrlSchemeText);
        return {};
    }
    HttpTransferRequest request;
    request.url = std::string(url);
    request.sendAccept = false;
    request.credentials = std::move(credentials);
    request.limits = limits;
    return FinishFetch(PerformHttpGet(request), diagnostics);
}

}  // namespace

std::string DecodeHttpBody(std::string_view bytes) {
    // find gives npos when there is no NUL, and substr then keeps the whole view.
    bytes = bytes.substr(0, bytes.find('\0'));
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

std::string HttpErrorText(std::uint32_t code) {
    // The range check comes before the cast, so the value passed to curl_easy_strerror is always a
    // libcurl code.
    if (code == 0 || code >= CURL_LAST) return {};
    std::string text = curl_easy_strerror(static_cast<CURLcode>(code));
    // Trims repeatedly from the end, so "text.\r\n" becomes "text".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

std::string HttpGetText(std::string_view url, std::string_view extraHeaders,
                        const HttpLimits& limits) {
    HttpTransferRequest request;
    request.url = std::string(url);
    // The Accept line goes first, so extraHeaders are added after it rather than replacing it.
    request.headers.emplace_back("Accept: */*");
    for (std::string& line : SplitHeaderLines(extraHeaders)) {
        request.headers.push_back(std::move(line));
    }
    request.limits = limits;
    return FinishFetch(PerformHttpGet(request), nullptr);
}

std::string HttpGet(std::string_view url, FetchDiagnostics* diagnostics, const HttpLimits& limits) {
    return DiagnosticGet(url, std::nullopt, diagnostics, limits);
}

std::string HttpGetWithCredentials(std::string_view url, std::string_view userName,
                                   std::string_view password, FetchDiagnostics* diagnostics,
                                   const HttpLimits& limits) {
    // With both fields empty no credentials are sent at all, not an empty user name.
    if (userName.empty() && password.empty()) return HttpGet(url, diagnostics, limits);
    return DiagnosticGet(url, HttpCredentials{std::string(userName), std::string(password)},
                         diagnostics, limits);
}

std::string HttpGetPlain(std::string_view url, const HttpLimits& limits) {
    HttpTransferRequest request;
    request.url = std::string(url);
    request.sendAccept = false;
    request.limits = limits;
    return FinishFetch(PerformHttpGet(request), nullptr);
}

}  // namespace corvellum
