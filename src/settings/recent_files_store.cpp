/*
 * Reads and writes the recent-files list as keys File0, File1, and so on in one section. Reading
 * skips empty values, so a gap in the stored keys leaves no hole in the list. Writing rebuilds the
 * whole section, so keys past the new list's length do not linger.
 */
#include "settings/recent_files_store.h"

#include <algorithm>

#include "settings/profile_values.h"

namespace corvellum {

namespace {

constexpr const char* kSection = "RecentFiles";
constexpr std::size_t kPathBuffer = 260;

std::string KeyFor(int i) {
    return "File" + std::to_string(i);
}

}  // namespace

std::vector<std::string> ReadRecentFiles(const IniDocument& doc) {
    std::vector<std::string> files;
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        std::string path = ReadProfileString(doc, kSection, KeyFor(i), "", kPathBuffer);
        if (!path.empty()) files.push_back(std::move(path));
    }
    return files;
}

void WriteRecentFiles(IniDocument& doc, const std::vector<std::string>& files) {
    IniEntries entries;
    int count = std::min<int>(static_cast<int>(files.size()), kMaxRecentFiles);
    for (int i = 0; i < count; ++i) entries.emplace_back(KeyFor(i), files[i]);
    // Replaces the section in one step, so an empty list leaves the section with no keys.
    doc.replaceSection(kSection, entries);
}

}  // namespace corvellum
