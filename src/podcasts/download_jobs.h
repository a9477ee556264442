// Turning chosen episodes into download jobs: the folder, a file name made safe for the disk,
// the extension from the enclosure address, and no two jobs (or running downloads) on one file.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "podcasts/feed.h"

namespace corvellum {

struct DownloadJob {
    std::string title;
    std::filesystem::path path;
    std::string url;
    // The feed that named url, empty for none: a feed from a public address may not lead the
    // download to a local one.
    std::string origin = {};
};

struct DownloadPlan {
    std::vector<DownloadJob> jobs;
    int skipped = 0;  // no enclosure, or the file is on disk already
};

// A title or podcast name as a file name: "/ \ : * ? " < > |" and control characters become
// "_", trailing spaces and full stops go, and the name is cut (at a character boundary) to
// maxBytes. May come back empty.
std::string SanitizeFileName(std::string_view name, std::size_t maxBytes = 255);

// ".ext" of the URL's last path segment (query and fragment cut) when it is 1 to 10 letters or
// digits; ".mp3" otherwise.
std::string UrlExtension(std::string_view url);

// One job per episode with an enclosure whose file is not on disk yet, in episode order. With
// organizeByFeed and a podcast name the files go into a folder named after the podcast (created
// here). A name chosen in this call or in busyPaths (downloads pending or running) is numbered
// "base (2).ext", "base (3).ext", ... skipping numbered names that exist on disk too.
DownloadPlan BuildDownloadJobs(const std::vector<Episode>& episodes,
                               const std::filesystem::path& downloadsFolder, bool organizeByFeed,
                               const std::string* podcastName,
                               const std::set<std::filesystem::path>& busyPaths = {});

}  // namespace corvellum
