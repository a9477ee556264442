/*
 * Sets what the Open URL box takes in: clipboard text only when it starts with an http or https
 * scheme, and typed text cut to kMaxUrlUnits UTF-16 units.
 */
#include "ui/logic/url_input.h"

#include <cctype>

#include "common/utf.h"

namespace corvellum {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> UrlFromClipboard(std::string_view clipboard) {
    if (StartsWithNoCase(clipboard, "http://") || StartsWithNoCase(clipboard, "https://")) {
        return std::string(clipboard);
    }
    return std::nullopt;
}

std::string TakeUrlInput(std::string_view typed) {
    return TruncateUtf16(typed, kMaxUrlUnits);
}

}  // namespace corvellum
