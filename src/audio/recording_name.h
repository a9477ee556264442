// Where a recording goes and what it is called: the folder rule, the date-and-time template with
// its English and French placeholders, and the extension of each format.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvellum {

inline constexpr const char* kDefaultRecordingTemplate = "%Y-%m-%d_%H-%M-%S";

// Replaces "{year}", "{année}", "{mois}"... by their strftime codes.
std::string ReplaceRecordingPlaceholders(std::string_view filenameTemplate);

// The template with placeholders replaced and expanded with strftime for `when`. Every "/" of
// the result becomes "_", so a name never leaves its folder. An expansion that is empty or does
// not fit in 255 characters gives the default template's expansion instead.
std::string ExpandRecordingTemplate(std::string_view filenameTemplate, const std::tm& when);

// ".mp3", ".ogg", ".flac" for 1, 2, 3; ".wav" for anything else.
const char* RecordingExtension(int format);

// The configured folder, else the Music folder, else the current folder.
std::filesystem::path RecordingFolder(const std::string& configuredPath);

// folder/name+extension; when that file exists, "_2", "_3"... go before the extension so an
// earlier recording is never overwritten.
std::filesystem::path UniqueRecordingPath(const std::filesystem::path& folder,
                                          const std::string& name, const char* extension);

}  // namespace corvellum
