/*
 * Works out what stands behind a URL by looking only at the start of its answer. FetchUrlAnswer
 * fetches the body with the engine's network time-out and passes it to ExamineUrlAnswer.
 * ExamineUrlAnswer flags an HTML page, and stops after the status when the status is an error or
 * the body is an HLS playlist. Otherwise it hands the body to the PLS or M3U reader, which walk it
 * with ForEachLine.
 */
#include "playback/station_link.h"

#include <cctype>

#include "engine/engine.h"
#include "storage/http_transfer.h"

namespace corvellum {

namespace {

// A station playlist is a few lines; a page only needs its start to be recognised.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsHttp(std::string_view text) {
    const std::string lower = Lower(text.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Calls fn with each trimmed line and splits at every CR or LF on its own, so a CRLF ending also
// yields an empty line, which the readers skip. Returning false from fn stops the walk.
template <typename Fn>
void ForEachLine(std::string_view body, Fn&& fn) {
    while (!body.empty()) {
        const std::size_t end = body.find_first_of("\r\n");
        if (!fn(Trim(body.substr(0, end)))) return;
        if (end == std::string_view::npos) return;
        body.remove_prefix(end + 1);
    }
}

// "FileN=" keys of a PLS body; the lowest N is the first stream.
std::string FirstPlsStream(std::string_view body) {
    std::string best;
    long bestNumber = 0;
    ForEachLine(body, [&](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals < 5) return true;
        const std::string key = Lower(Trim(line.substr(0, equals)));
        if (key.rfind("file", 0) != 0) return true;
        long number = 0;
        for (std::size_t i = 4; i < key.size(); ++i) {
            // A key with a non-digit after "file", or a number already past 100000, is skipped,
            // which keeps the number from overflowing. "file" alone leaves 0 and is skipped below.
            if (!std::isdigit(static_cast<unsigned char>(key[i])) || number > 100000) return true;
            number = number * 10 + (key[i] - '0');
        }
        const std::string_view value = Trim(line.substr(equals + 1));
        if (number > 0 && IsHttp(value) && (best.empty() || number < bestNumber)) {
            best = std::string(value);
            bestNumber = number;
        }
        return true;
    });
    return best;
}

std::string FirstM3uStream(std::string_view body) {
    std::string first;
    ForEachLine(body, [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return true;
        if (IsHttp(line)) first = std::string(line);
        // Comment lines and lines that are not http(s) are passed over, and the walk stops at the
        // first http(s) line.
        return first.empty();
    });
    return first;
}

}  // namespace

UrlAnswer ExamineUrlAnswer(std::uint32_t status, std::string_view body) {
    UrlAnswer answer;
    answer.status = status;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    // Only the first 1024 bytes, lowered and trimmed, are searched for page and playlist markers;
    // the readers still get the whole body.
    const std::string head = Lower(Trim(body.substr(0, 1024)));
    if (head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0 ||
        head.find("<html") != std::string::npos || head.find("<head>") != std::string::npos) {
        answer.webPage = true;
        return answer;
    }
    // HLS the engine failed on is no station list to pick a line from.
    if (status >= 400 || head.find("#ext-x-") != std::string::npos) return answer;
    if (head.find("[playlist]") != std::string::npos) {
        answer.firstStream = FirstPlsStream(body);
    } else {
        answer.firstStream = FirstM3uStream(body);
    }
    return answer;
}

UrlAnswer FetchUrlAnswer(const std::string& url, const std::atomic<bool>* cancel) {
    HttpTransferRequest request;
    request.url = url;
    request.limits.cancel = cancel;
    const std::chrono::milliseconds timeout(engine::GetNetConfig().timeoutMs);
    request.limits.connectTimeout = timeout;
    request.limits.receiveTimeout = timeout;
    request.limits.maxBodyBytes = kMaxAnswerBytes;
    // Past the limit the transfer fails, but the start of the body is what matters.
    const HttpTransferResult result = PerformHttpGet(request);
    return ExamineUrlAnswer(result.status, result.body);
}

}  // namespace corvellum
