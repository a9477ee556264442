// A copy installed by a system package: "packaged.txt" lies beside the program (the package
// build writes it next to "installed.txt"). Its updates come from the package manager.
#pragma once

#include <filesystem>

namespace corvellum {

bool IsPackagedCopy(const std::filesystem::path& programFolder);

}  // namespace corvellum
