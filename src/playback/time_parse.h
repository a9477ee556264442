// Times typed by the user or written in chapter tags, read the way the C library's scanf reads
// them ("%d:%d:%d" and its relatives), but independent of the C locale's decimal separator.
#pragma once

#include <optional>
#include <string_view>

namespace corvellum {

// A chapter time: "h:m:s", else "m:s", else "s", the seconds with a fraction; anything else,
// and a time that is not a finite number, gives 0.
double ParseChapterTime(std::string_view text);

// The jump-to-time entry: "h:m:s", else "m:s" (whole numbers), else seconds with a fraction.
// The time in seconds when the text parses to 0 or more, else nothing.
std::optional<double> ParseJumpTime(std::string_view text);

}  // namespace corvellum
