// Writes .tar.gz archives with whatever entries a test needs, hostile ones included.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvellum::test {

struct TarEntry {
    enum Kind { kFile, kFolder, kSymlink, kHardlink, kFifo };
    // The defaulted parameters let tests write brace lists such as {name, kind, bytes, mode},
    // leaving out the link target and, for plain files, everything after the name.
    TarEntry(std::string entryName, Kind entryKind = kFile, std::string bytes = {},
             int permissions = 0644, std::string linkTarget = {})
        : name(std::move(entryName)),
          kind(entryKind),
          data(std::move(bytes)),
          mode(permissions),
          target(std::move(linkTarget)) {}
    std::string name;
    Kind kind = kFile;
    std::string data;    // a file's bytes
    int mode = 0644;     // permission bits as stored
    std::string target;  // a link's target
};

// True when written.
inline bool WriteTarGz(const std::filesystem::path& file, const std::vector<TarEntry>& entries) {
    // The archive handle is freed on every return, including the early failure returns.
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(),
                                                                &archive_write_free);
    archive_write_add_filter_gzip(out.get());
    archive_write_set_format_pax_restricted(out.get());
    if (archive_write_open_filename(out.get(), file.c_str()) != ARCHIVE_OK) return false;
    for (const TarEntry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        // Names are passed to libarchive exactly as given, so entries such as "../escaped" can be
        // written for tests that must refuse them.
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
        switch (e.kind) {
            case TarEntry::kFile:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.data.size()));
                break;
            case TarEntry::kFolder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case TarEntry::kSymlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), e.target.c_str());
                break;
            // A hard link is a regular-file entry that names its target and carries no size, so no
            // data follows its header.
            case TarEntry::kHardlink:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), e.target.c_str());
                break;
            case TarEntry::kFifo:
                archive_entry_set_filetype(entry.get(), AE_IFIFO);
                break;
        }
        if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK) return false;
        // File bytes are written only when there are some. A short write counts as failure,
        // because the header has already announced the full size.
        if (e.kind == TarEntry::kFile && !e.data.empty() &&
            archive_write_data(out.get(), e.data.data(), e.data.size()) !=
                static_cast<la_ssize_t>(e.data.size())) {
            return false;
        }
    }
    // Closing flushes the gzip stream, so the result depends on it as well.
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

}  // namespace corvellum::test
