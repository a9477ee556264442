/*
 * Detects a packaged install by the marker file beside the program; any filesystem error counts as
 * not packaged.
 */
#include "updates/package_copy.h"

#include <system_error>

namespace corvellum {

bool IsPackagedCopy(const std::filesystem::path& programFolder) {
    std::error_code ec;
    return std::filesystem::exists(programFolder / "packaged.txt", ec);
}

}  // namespace corvellum
