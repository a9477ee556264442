// The texts of the boxes shown when a file, a URL or a video cannot be played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum {

// The reason for an engine error code when a local file fails to open.
std::string FileOpenReason(int errorCode);
// The reason for an engine error code when a URL fails to open.
std::string UrlOpenReason(int errorCode);

// "Cannot play file:", the file name, and the reason.
std::string FileOpenErrorText(std::string_view path, int errorCode);
// "Cannot play URL:", the URL (cut to 100 characters and "..."), the reason and the code.
std::string UrlOpenErrorText(std::string_view url, int errorCode);
// For a URL whose answer was a web page, an HTTP error or a chain of station lists too long to
// follow: "Cannot play URL:", the URL and what the answer was ("not found" for 404 and 410).
// Empty when none applies.
std::string UrlAnswerErrorText(std::string_view url, std::uint32_t httpStatus, bool webPage,
                               bool tooManyLinks = false);
// "Cannot play video file:", the file name, the reinstall hint and, when there is one, the
// video engine's own reason.
std::string VideoUnavailableText(std::string_view path, std::string_view detail);

}  // namespace corvellum
