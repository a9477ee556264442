// The diagnostic log: one line per entry, "[YYYY-MM-DD hh:mm:ss] [TAG] message".
// Any thread may write; a lock keeps lines whole and rotation race-free.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvellum {

// Starts the log at $XDG_STATE_HOME/Corvellum/corvellum.log.
void LogStart();
// Starts the log at the given file (its folder is created if missing).
void LogStartAt(const std::filesystem::path& file);
void LogStop();
bool LogActive();
std::filesystem::path LogPath();

// Every line has the user information of the URLs in it ("https://user:pass@host/") replaced
// by "***" before it is written.
void LogWrite(std::string_view tag, std::string_view message);
// printf-style; the result is cut to fit a 2048-byte buffer.
void LogWriteF(std::string_view tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The text with the user information of each "scheme://user:pass@host" replaced by "***".
std::string RedactUrlCredentials(std::string_view text);

}  // namespace corvellum
