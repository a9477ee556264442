// Replacing a file so that readers see either the old or the new content, never a mix.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvellum {

// Writes a temporary file in the same folder, flushes it to disk, then renames it over the
// target. On any failure the previous file is left untouched, the temporary file removed, and
// false returned. A symbolic link is followed, so the file it points to is the one replaced.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace corvellum
