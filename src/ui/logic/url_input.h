// The Open URL box's rules: what the clipboard may put in it, and how much of the typed text
// is taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvellum {

inline constexpr std::size_t kMaxUrlUnits = 2048;

// The clipboard text when it starts with "http://" or "https://" (any case); nothing otherwise.
std::optional<std::string> UrlFromClipboard(std::string_view clipboard);

// At most kMaxUrlUnits UTF-16 units of the typed text.
std::string TakeUrlInput(std::string_view typed);

}  // namespace corvellum
