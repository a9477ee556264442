// The playlist files the player opens: which paths they are and how to read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// ".m3u", ".m3u8" or ".pls", compared without case.
bool IsPlaylistFile(std::string_view path);

// ".pls" goes to the PLS reader, every other path to the M3U reader.
std::vector<std::string> LoadPlaylist(const std::string& path, const ScanControl& control = {});

}  // namespace corvellum
