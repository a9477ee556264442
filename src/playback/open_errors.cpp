/*
 * Builds the translated texts for failed opens. Engine error codes map to a reason through two
 * separate tables, one for files and one for URLs, because the same code reads differently:
 * kErrorFileOpen is a file that cannot be opened, or a URL that cannot be reached. Each text is a
 * heading, the file name or the shortened URL, a blank line and the reason.
 */
#include "playback/open_errors.h"

#include "common/utf.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/media_paths.h"

namespace corvellum {

namespace {

// Counted in UTF-16 units, not bytes.
constexpr std::size_t kShownUrlUnits = 100;

std::string ShownUrl(std::string_view url) {
    // A URL of 150 units is shown as its first 100 units followed by "...".
    if (Utf16Length(url) > kShownUrlUnits) return TruncateUtf16(url, kShownUrlUnits) + "...";
    return std::string(url);
}

}  // namespace

std::string FileOpenReason(int errorCode) {
    switch (errorCode) {
        case engine::kErrorMem:
            return Translate("Out of memory.");
        case engine::kErrorFileOpen:
            return Translate("Could not open the file.");
        case engine::kErrorFormat:
            return Translate("Unsupported sample format.");
        case engine::kErrorNo3D:
            return Translate("3D sound is not available.");
        case engine::kErrorFileForm:
            return Translate("Unsupported file format.");
        case engine::kErrorCodec:
            return Translate("Required codec is not available.");
        // Any code not listed gets this generic reason.
        default:
            return Translate("Unknown error.");
    }
}

std::string UrlOpenReason(int errorCode) {
    switch (errorCode) {
        case engine::kErrorFileOpen:
            return Translate("Could not connect to URL.");
        case engine::kErrorFormat:
            return Translate("Unsupported sample format.");
        case engine::kErrorSsl:
            return Translate("SSL/HTTPS not supported.");
        case engine::kErrorNoNet:
            return Translate("No internet connection.");
        case engine::kErrorTimeout:
            return Translate("Connection timed out.");
        case engine::kErrorFileForm:
            return Translate("Unsupported stream format. Check bass_aac.dll is in lib folder.");
        case engine::kErrorCodec:
            return Translate("Required codec is not available.");
        // Codes not listed here, kErrorMem among them, fall back to this text.
        default:
            return Translate("Could not open stream.");
    }
}

std::string FileOpenErrorText(std::string_view path, int errorCode) {
    return Translate("Cannot play file:") + "\n" + MediaFileName(path) + "\n\n" +
           FileOpenReason(errorCode);
}

std::string UrlOpenErrorText(std::string_view url, int errorCode) {
    // The raw code is appended so failures that share the generic reason can still be told apart.
    return Translate("Cannot play URL:") + "\n" + ShownUrl(url) + "\n\n" + Translate("Error: ") +
           UrlOpenReason(errorCode) + " (" + Translate("code ") + std::to_string(errorCode) + ")";
}

std::string UrlAnswerErrorText(std::string_view url, std::uint32_t httpStatus, bool webPage,
                               bool tooManyLinks) {
    const std::string head = Translate("Cannot play URL:") + "\n" + ShownUrl(url) + "\n\n";
    // The checks run in this order: too many links, then 404 or 410, then any other status of 400
    // or more, then a web page. A status of 500 with webPage set therefore reports the server
    // error.
    if (tooManyLinks) return head + Translate("The playlist links to too many other playlists");
    if (httpStatus == 404 || httpStatus == 410) {
        return head + Translate("Error: ") + Translate("Not found on the server.") + " (HTTP " +
               std::to_string(httpStatus) + ")";
    }
    if (httpStatus >= 400) {
        return head + Translate("Error: ") + Translate("The server answered with an error.") +
               " (HTTP " + std::to_string(httpStatus) + ")";
    }
    if (webPage) return head + Translate("The address gives a web page, not a stream");
    // An empty result tells the caller to fall back to UrlOpenErrorText with the engine's code.
    return {};
}

std::string VideoUnavailableText(std::string_view path, std::string_view detail) {
    std::string text =
        Translate("Cannot play video file:") + "\n" + MediaFileName(path) + "\n\n" +
        Translate("The video playback engine could not be loaded. Please reinstall Corvellum.");
    // The technical detail is added only when the video engine gave one.
    if (!detail.empty())
        text += "\n\n" + Translate("(Technical detail: ") + std::string(detail) + ")";
    return text;
}

}  // namespace corvellum
