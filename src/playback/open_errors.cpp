#include "playback/open_errors.h"

#include "common/utf.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/media_paths.h"

namespace corvellum {

namespace {
constexpr std::size_t kShownUrlUnits = 100;
}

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
        default:
            return Translate("Could not open stream.");
    }
}

std::string FileOpenErrorText(std::string_view path, int errorCode) {
    return Translate("Cannot play file:") + "\n" + MediaFileName(path) + "\n\n" +
           FileOpenReason(errorCode);
}

std::string UrlOpenErrorText(std::string_view url, int errorCode) {
    std::string shown(url);
    if (Utf16Length(url) > kShownUrlUnits) shown = TruncateUtf16(url, kShownUrlUnits) + "...";
    return Translate("Cannot play URL:") + "\n" + shown + "\n\n" + Translate("Error: ") +
           UrlOpenReason(errorCode) + " (" + Translate("code ") + std::to_string(errorCode) + ")";
}

std::string VideoUnavailableText(std::string_view path, std::string_view detail) {
    std::string text =
        Translate("Cannot play video file:") + "\n" + MediaFileName(path) + "\n\n" +
        Translate("The video playback engine could not be loaded. Please reinstall Corvellum.");
    if (!detail.empty())
        text += "\n\n" + Translate("(Technical detail: ") + std::string(detail) + ")";
    return text;
}

}  // namespace corvellum
