// Opening a document with the desktop's default handler.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvellum {

// Starts `opener` (xdg-open by default) with the file as its one argument, through an argument
// vector and never a shell. False when the file does not exist or the opener cannot be started.
// The child is reaped in the background so it never lingers as a zombie.
bool OpenWithDesktop(const std::filesystem::path& file, const std::string& opener = "xdg-open");

}  // namespace corvellum
