/*
 * Builds recording file names and locations. A template's English and French placeholders become
 * strftime codes, the result is expanded for a given time, and it falls back to the default
 * template when the expansion is empty or longer than 255 UTF-16 units. Slashes then become
 * underscores. RecordingFolder picks the folder, and UniqueRecordingPath adds a numeric suffix
 * until the name is free.
 */
#include "audio/recording_name.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/utf.h"
#include "common/xdg.h"

namespace corvellum {

namespace {

struct Placeholder {
    const char* text;
    const char* code;
};

// Every code is two characters long, which the replacement loop relies on when it resumes its
// search.
constexpr Placeholder kPlaceholders[] = {
    {"{année}", "%Y"},   {"{year}", "%Y"}, {"{annee}", "%Y"},  {"{month}", "%m"},
    {"{mois}", "%m"},    {"{day}", "%d"},  {"{jour}", "%d"},   {"{hour}", "%H"},
    {"{heure}", "%H"},   {"{min}", "%M"},  {"{minute}", "%M"}, {"{second}", "%S"},
    {"{seconde}", "%S"}, {"{sec}", "%S"},
};

// The names have always been expanded into a buffer of 256 UTF-16 units.
constexpr std::size_t kNameUnits = 255;

// strftime returns 0 both for a buffer that is too small and for an empty result, so the buffer
// grows from 1024 to 4096, 16384 and 65536 bytes before giving up with an empty string.
std::string Strftime(const std::string& format, const std::tm& when) {
    if (format.empty()) return {};
    std::vector<char> buffer(1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &when);
        if (n > 0) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

}  // namespace

std::string ReplaceRecordingPlaceholders(std::string_view filenameTemplate) {
    std::string out(filenameTemplate);
    for (const Placeholder& p : kPlaceholders) {
        const std::string_view text = p.text;
        // The search resumes just after the two-character code that was written, so text that came
        // before it is never scanned again.
        for (std::size_t at = out.find(text); at != std::string::npos;
             at = out.find(text, at + 2)) {
            out.replace(at, text.size(), p.code);
        }
    }
    return out;
}

std::string ExpandRecordingTemplate(std::string_view filenameTemplate, const std::tm& when) {
    std::string name = Strftime(ReplaceRecordingPlaceholders(filenameTemplate), when);
    // The limit is counted in UTF-16 units, not bytes, so accented names are measured the same way
    // as in the 256-unit buffer.
    if (name.empty() || Utf16Length(name) > kNameUnits) {
        name = Strftime(kDefaultRecordingTemplate, when);
    }
    // Applied after expansion, so slashes from literal text or from strftime output are caught
    // too.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

const char* RecordingExtension(int format) {
    switch (format) {
        case 1:
            return ".mp3";
        case 2:
            return ".ogg";
        case 3:
            return ".flac";
        default:
            return ".wav";
    }
}

std::filesystem::path RecordingFolder(const std::string& configuredPath) {
    if (!configuredPath.empty()) return std::filesystem::path(configuredPath);
    std::filesystem::path music = MusicFolder();
    if (!music.empty()) return music;
    std::error_code ec;
    // On failure current_path(ec) returns an empty path, so the file lands relative to the
    // process's working directory.
    return std::filesystem::current_path(ec);
}

std::filesystem::path UniqueRecordingPath(const std::filesystem::path& folder,
                                          const std::string& name, const char* extension) {
    std::filesystem::path path = folder / (name + extension);
    std::error_code ec;
    // Tries suffixes _2 to _9999; an existence check that fails counts as a free name.
    for (int n = 2; std::filesystem::exists(path, ec) && n < 10000; ++n) {
        path = folder / (name + "_" + std::to_string(n) + extension);
    }
    return path;
}

}  // namespace corvellum
