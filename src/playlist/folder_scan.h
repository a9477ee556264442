// Turning folders into playlist entries: the recursive scan behind Add Folder, paste and
// folder lines in playlists, and the expansion of one file to its folder's audio files.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace corvellum {

// Lets a scan running on a worker thread stop early and show how far it got. The default one
// never stops and counts nothing, for callers that scan where they stand.
class ScanControl {
  public:
    ScanControl() = default;
    ScanControl(const std::atomic<bool>* cancel, std::atomic<std::size_t>* found)
        : cancel_(cancel), found_(found) {}

    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    void countFile() const {
        if (found_) found_->fetch_add(1, std::memory_order_relaxed);
    }

  private:
    const std::atomic<bool>* cancel_ = nullptr;
    std::atomic<std::size_t>* found_ = nullptr;
};

// Deepest sub-folder level a scan enters (the chosen folder is level 0).
inline constexpr int kMaxScanDepth = 32;

// Appends folder + "/" + name for every regular file with a supported audio extension, in
// the order the file system lists them; a sub-folder is scanned where it is met. Symbolic
// links are skipped (they can form loops), as are folders that cannot be read. Only folder
// listings are read: no file is ever opened, so a FIFO or a device among the files cannot
// block the scan. A cancelled control stops it at the next listed entry.
void ScanFolder(const std::string& folder, std::vector<std::string>& out,
                const ScanControl& control = {});

// The order a file manager shows, folder by folder: case does not matter, numbers in names
// count by value ("2 track" before "10 track"), and text follows the user's collation
// (LC_COLLATE). Names equal under that rule keep the order of their UTF-16 code units.
void SortScannedPaths(std::vector<std::string>& paths);

// ScanFolder, with the files it appends in SortScannedPaths order: Linux file systems list
// folders in no useful order.
void ScanFolderSorted(const std::string& folder, std::vector<std::string>& out,
                      const ScanControl& control = {});

struct FolderExpansion {
    std::vector<std::string> entries;
    int startIndex = 0;
};

// The audio files of the file's folder (not its sub-folders), sorted as SortScannedPaths does,
// starting at the file itself; just the path when it has no folder part, the folder cannot be read
// or holds no audio file (a video chosen alone still plays).
FolderExpansion ExpandToFolder(const std::string& path, const ScanControl& control = {});

}  // namespace corvellum
