#include "radio/radio_fetcher.h"

#include <chrono>

#include "radio/radio_text.h"
#include "storage/http_transfer.h"

namespace corvellum {
namespace {

std::string MediaType(std::string_view contentType) {
    std::string_view type = contentType.substr(0, contentType.find(';'));
    return RadioLower(RadioTrim(type));
}

}  // namespace

bool IsAudioStreamContentType(std::string_view contentType) {
    const std::string type = MediaType(contentType);
    if (!type.starts_with("audio/")) return false;
    // Playlists that servers label as audio.
    return type.find("mpegurl") == std::string::npos && type.find("scpls") == std::string::npos &&
           type.find("x-pn-realaudio") == std::string::npos &&
           type.find("x-ms-asx") == std::string::npos;
}

RadioFetchResponse CurlRadioFetcher::fetch(std::string_view url, std::string_view extraHeaders,
                                           RadioFetchKind kind) {
    RadioFetchResponse response;
    if (!url.starts_with("http://") && !url.starts_with("https://")) return response;
    if (cancel_ && cancel_->load()) return response;
    HttpTransferRequest request;
    request.url = std::string(url);
    request.headers.emplace_back("Accept: */*");
    for (std::string& line : SplitHeaderLines(extraHeaders))
        request.headers.push_back(std::move(line));
    request.limits.cancel = cancel_;
    if (kind == RadioFetchKind::kPlaylist) {
        request.limits.maxBodyBytes = kRadioPlaylistMaxBytes;
        request.limits.totalTimeout = std::chrono::seconds(kRadioPlaylistMaxSeconds);
        request.stopAtBody = [](std::string_view type) { return IsAudioStreamContentType(type); };
    } else {
        request.limits.maxBodyBytes = kRadioDocumentMaxBytes;
    }
    HttpTransferResult result = PerformHttpGet(request);
    if (result.cancelled) return response;
    response.contentType = MediaType(result.contentType);
    if (result.stoppedAtBody ||
        (kind == RadioFetchKind::kPlaylist && IsAudioStreamContentType(response.contentType) &&
         result.status >= 200 && result.status < 300)) {
        // This answer is the stream itself; none of it is read.
        response.ok = true;
        return response;
    }
    // A cut-off body would be read as if whole.
    if (result.errorCode != 0) return response;
    response.ok = true;
    response.body = DecodeHttpBody(result.body);
    return response;
}

}  // namespace corvellum
