/*
 * Builds download file names and jobs. SanitizeFileName fits a title to the disk within a byte
 * limit, and UrlExtension picks the suffix. BuildDownloadJobs combines the two for each episode:
 * it skips files already on disk and numbers names already taken by this call or by busy paths. A
 * counter kept for each name carries the numbering across episodes that share one title.
 */
#include "podcasts/download_jobs.h"

#include <cctype>
#include <map>
#include <system_error>

namespace corvellum {
namespace {

// Room kept in a 255-byte name for " (99999)" and the ".part" of the file being written.
constexpr std::size_t kNumberRoom = 8;
constexpr std::size_t kPartRoom = 5;
constexpr std::size_t kNameMax = 255;

// Returns the longest length up to maxBytes that does not split a UTF-8 sequence, stepping back
// over continuation bytes. Example: "abéc" (a b C3 A9 c) with maxBytes 3: text[3] is A9, so cut
// drops to 2 and "é" is left out whole.
std::size_t CutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symbolic link still counts as existing
    // and its name is not used.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::string SanitizeFileName(std::string_view name, std::size_t maxBytes) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                out += '_';
                break;
            default:
                out += (b < 0x20 || b == 0x7F) ? '_' : ch;
        }
    }
    // The cut comes before the trim, so spaces or full stops left at the new end are trimmed as
    // well.
    out.resize(CutAtCharacter(out, maxBytes));
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    return out;
}

std::string UrlExtension(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
    const std::size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos) return ".mp3";
    const std::string_view ext = segment.substr(dot + 1);
    if (ext.empty() || ext.size() > 10) return ".mp3";
    for (char ch : ext) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) ||
            static_cast<unsigned char>(ch) >= 0x80) {
            return ".mp3";
        }
    }
    return "." + std::string(ext);
}

DownloadPlan BuildDownloadJobs(const std::vector<Episode>& episodes,
                               const std::filesystem::path& downloadsFolder, bool organizeByFeed,
                               const std::string* podcastName,
                               const std::set<std::filesystem::path>& busyPaths) {
    DownloadPlan plan;
    std::filesystem::path folder = downloadsFolder;
    if (organizeByFeed && podcastName) {
        const std::string feedFolder = SanitizeFileName(*podcastName, kNameMax);
        if (!feedFolder.empty()) {
            folder /= feedFolder;
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
        }
    }
    std::set<std::string> chosen;
    std::map<std::string, int> nextNumber;
    for (const Episode& episode : episodes) {
        if (episode.enclosureUrl.empty()) {
            ++plan.skipped;
            continue;
        }
        const std::string ext = UrlExtension(episode.enclosureUrl);
        // The room left for the title makes space for the extension, a number suffix and ".part".
        // For ".mp3" that is 255 - 8 - 5 - 4 = 238 bytes.
        std::string base =
            SanitizeFileName(episode.title, kNameMax - kNumberRoom - kPartRoom - ext.size());
        if (base.empty()) base = "episode";
        std::string name = base + ext;
        // Only the plain name is checked on disk. When it exists, the episode counts as already
        // downloaded and gets no numbered copy.
        if (Exists(folder / name)) {
            ++plan.skipped;
            continue;
        }
        auto taken = [&](const std::string& candidate) {
            return chosen.count(candidate) > 0 || busyPaths.count(folder / candidate) > 0;
        };
        if (taken(name)) {
            // Numbers go on from the last one given to this name: a feed of thousands of
            // episodes of one title is not searched from "(2)" again for each.
            int& n = nextNumber.try_emplace(base + ext, 2).first->second;
            for (;; ++n) {
                std::string candidate = base + " (" + std::to_string(n) + ")" + ext;
                if (!taken(candidate) && !Exists(folder / candidate)) {
                    name = std::move(candidate);
                    // The counter moves past the number just used, so the next episode with this
                    // title starts at the following number.
                    ++n;
                    break;
                }
            }
        }
        chosen.insert(name);
        plan.jobs.push_back({episode.title, folder / name, episode.enclosureUrl});
    }
    return plan;
}

}  // namespace corvellum
