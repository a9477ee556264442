/*
 * Recognises playlist files by their lower-cased extension and sends ".pls" to the PLS reader and
 * every other path, ".m3u8" and unknown extensions included, to the M3U reader.
 */
#include "playlist/playlist_file.h"

#include "playlist/m3u_file.h"
#include "playlist/media_extensions.h"
#include "playlist/pls_file.h"

namespace corvellum {

bool IsPlaylistFile(std::string_view path) {
    std::string ext = LowerExtension(path);
    return ext == ".m3u" || ext == ".m3u8" || ext == ".pls";
}

std::vector<std::string> LoadPlaylist(const std::string& path, const ScanControl& control) {
    if (LowerExtension(path) == ".pls") return LoadPls(path, control);
    return LoadM3u(path, control);
}

}  // namespace corvellum
