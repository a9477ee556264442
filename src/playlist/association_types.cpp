/*
 * Keeps one fixed table of the 49 associated extensions and their one or two MIME types, and
 * answers from it: the extension list, the types of one extension, and the union of all types
 * without repeats. Lookups are linear scans of the table, and the extension list is copied from it
 * at compile time so the two keep the same order.
 */
#include "playlist/association_types.h"

#include <algorithm>
#include <array>

namespace corvellum {
namespace {

struct ExtensionTypes {
    std::string_view extension;
    std::array<std::string_view, 2> types;  // the second is empty when there is one
};

// Types as shared-mime-info names them. Extensions it does not know (".mp1", ".alac", ".rmi",
// ".cda", ".umx") get the type of their closest kin or an x- type of their own.
constexpr std::array<ExtensionTypes, 49> kTable = {{
    {".mp3", {"audio/mpeg"}},
    {".mp2", {"audio/mp2"}},
    {".mp1", {"audio/mpeg"}},
    {".wav", {"audio/x-wav"}},
    {".ogg", {"audio/ogg", "audio/x-vorbis+ogg"}},
    {".oga", {"audio/ogg"}},
    {".aiff", {"audio/x-aiff"}},
    {".aif", {"audio/x-aiff"}},
    {".flac", {"audio/flac"}},
    {".aac", {"audio/aac"}},
    {".m4a", {"audio/mp4"}},
    {".m4b", {"audio/x-m4b"}},
    {".m4r", {"audio/x-m4r"}},
    {".mp4", {"video/mp4"}},
    {".wma", {"audio/x-ms-wma"}},
    {".wmv", {"video/x-ms-wmv"}},
    {".opus", {"audio/x-opus+ogg"}},
    {".wv", {"audio/x-wavpack"}},
    {".ape", {"audio/x-ape"}},
    {".alac", {"audio/x-alac"}},
    {".mid", {"audio/midi"}},
    {".midi", {"audio/midi"}},
    {".rmi", {"audio/midi"}},
    {".kar", {"audio/midi"}},
    {".dff", {"audio/x-dff"}},
    {".dsf", {"audio/x-dsf"}},
    {".cda", {"application/x-cda"}},
    {".mod", {"audio/x-mod"}},
    {".s3m", {"audio/x-s3m"}},
    {".xm", {"audio/x-xm"}},
    {".it", {"audio/x-it"}},
    {".mtm", {"audio/x-mod"}},
    {".umx", {"audio/x-mod"}},
    {".m3u", {"audio/x-mpegurl"}},
    {".m3u8", {"audio/x-mpegurl"}},
    {".pls", {"audio/x-scpls"}},
    {".mkv", {"video/x-matroska"}},
    {".avi", {"video/x-msvideo"}},
    {".mov", {"video/quicktime"}},
    {".webm", {"video/webm"}},
    {".flv", {"video/x-flv"}},
    {".ts", {"video/mp2t"}},
    {".m2ts", {"video/mp2t"}},
    {".vob", {"video/mpeg"}},
    {".ogv", {"video/ogg"}},
    {".3gp", {"video/3gpp"}},
    {".mpg", {"video/mpeg"}},
    {".mpeg", {"video/mpeg"}},
    {".m4v", {"video/mp4"}},
}};

// Built at compile time by copying each row's extension, so its order matches kTable; both arrays
// must keep the same size.
constexpr std::array<std::string_view, 49> kExtensions = [] {
    std::array<std::string_view, 49> out{};
    for (std::size_t i = 0; i < kTable.size(); ++i) out[i] = kTable[i].extension;
    return out;
}();

}  // namespace

std::span<const std::string_view> AssociatedExtensions() {
    return kExtensions;
}

std::span<const std::string_view> MimeTypesForExtension(std::string_view extension) {
    for (const ExtensionTypes& row : kTable) {
        // Matching is exact and case-sensitive, so ".MP3" finds no row. The returned span points
        // into the static table and stays valid.
        if (row.extension == extension) {
            // The span length is 1 or 2: ".ogg" gives both of its types, ".mp3" only "audio/mpeg".
            return std::span<const std::string_view>(row.types.data(),
                                                     row.types[1].empty() ? 1 : 2);
        }
    }
    return {};
}

std::vector<std::string_view> AllAssociatedMimeTypes() {
    std::vector<std::string_view> out;
    for (const ExtensionTypes& row : kTable) {
        for (std::string_view type : row.types) {
            // The find keeps only the first occurrence, so "audio/midi", shared by four
            // extensions, appears once, at the place of its first row.
            if (!type.empty() && std::find(out.begin(), out.end(), type) == out.end()) {
                out.push_back(type);
            }
        }
    }
    return out;
}

}  // namespace corvellum
