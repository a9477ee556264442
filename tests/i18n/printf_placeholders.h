// Extracts the printf conversions of a text, so a translation can be checked against its key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvellum::testing {

// Each conversion as written ("%d", "%.1f", "%%", "%ls"). A percent sign that does not start a
// valid conversion is literal text ("100%)", "%LOCALAPPDATA%"). The space flag is not accepted
// because label texts such as "-50% to +100%" would otherwise read as conversions; none of the
// program's formats uses it.
inline std::vector<std::string> PrintfPlaceholders(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::string> found;
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (text[start] != '%') continue;
        std::size_t i = start + 1;
        while (i < text.size() && std::string_view("-+#0").find(text[i]) != std::string_view::npos)
            ++i;
        if (i < text.size() && text[i] == '*') {
            ++i;
        } else {
            while (i < text.size() && isDigit(text[i])) ++i;
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (i < text.size() && text[i] == '*') {
                ++i;
            } else {
                while (i < text.size() && isDigit(text[i])) ++i;
            }
        }
        for (std::string_view length : {"hh", "ll", "h", "l", "L", "z", "j", "t"}) {
            if (text.substr(i, length.size()) == length) {
                i += length.size();
                break;
            }
        }
        if (i < text.size() &&
            std::string_view("diouxXfFeEgGaAcspn%").find(text[i]) != std::string_view::npos) {
            found.emplace_back(text.substr(start, i + 1 - start));
            start = i;
        }
    }
    return found;
}

}  // namespace corvellum::testing
