/*
 * Builds the help document paths under the program folder's docs directory; any language but "fr"
 * gets the English manual.
 */
#include "ui/logic/doc_files.h"

namespace corvellum {

std::filesystem::path ReadmeFile(const std::filesystem::path& programFolder) {
    return programFolder / "docs" / "readme.txt";
}

std::filesystem::path ManualFile(const std::filesystem::path& programFolder,
                                 std::string_view language) {
    return programFolder / "docs" / (language == "fr" ? "manual_fr.html" : "manual_en.html");
}

}  // namespace corvellum
