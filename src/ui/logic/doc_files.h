// The documents the Help menu opens, under the program folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvellum {

std::filesystem::path ReadmeFile(const std::filesystem::path& programFolder);
// The French manual for the "fr" interface, the English one otherwise.
std::filesystem::path ManualFile(const std::filesystem::path& programFolder,
                                 std::string_view language);

}  // namespace corvellum
