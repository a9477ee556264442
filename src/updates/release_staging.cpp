/*
 * Unpacks a tar release, gzip-compressed or not, into a fresh folder inside the program folder,
 * and refuses it at the first entry that breaks a rule. A Stager reads each header in turn: it
 * checks the name through SafeParts, refuses links and anything but files and folders, counts
 * entries and bytes against StagingLimits, and writes files through MakeParents and writeFile.
 * StageRelease then unwraps a single top folder, renames the result to "new", checks its top-level
 * names and requires the executable program. Every refusal removes the whole staging folder.
 */
#include "updates/release_staging.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "common/log.h"
#include "updates/verified_download.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The entry's name as parts, "." and empty parts dropped; nullopt when it leaves the folder
// (absolute, "..") or holds control characters.
std::optional<std::vector<std::string>> SafeParts(const char* name) {
    if (name == nullptr || name[0] == '/') return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    // The loop runs up to and including the terminating zero, so the last part goes through the
    // same branch as a part that ends in a slash. Example: "a//./b/" gives {"a","b"}, and "a/../b"
    // is refused at its ".." part.
    for (const char* p = name;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == 0) {
            if (part == "..") return std::nullopt;
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
            if (c == 0) break;
            continue;
        }
        // Control characters and DEL refuse the name. Bytes above 0x7f pass, so UTF-8 names are
        // kept.
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        part += static_cast<char>(c);
    }
    return parts;
}

bool MakeFolder(const fs::path& path) {
    // chmod follows mkdir because the umask reduces mkdir's mode. chmod sets exactly 0755.
    if (::mkdir(path.c_str(), 0755) == 0) return ::chmod(path.c_str(), 0755) == 0;
    struct stat st {};
    // An existing path counts only if it is a real folder. lstat does not follow a symbolic link,
    // so a link at that name fails here instead of being entered. Any other mkdir error fails as
    // well.
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes root/parts[0], then root/parts[0]/parts[1], and so on for the first count parts. Each
// level goes through MakeFolder, and root itself must exist. Example: {"a","b","c"} with count 2
// makes a and a/b.
bool MakeParents(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
    fs::path path = root;
    for (std::size_t i = 0; i < count; ++i) {
        path /= parts[i];
        if (!MakeFolder(path)) return false;
    }
    return true;
}

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Holds the target root, the limits and the running byte total for one archive. bytes_ is never
// reset, so one Stager serves one unpack.
class Stager {
  public:
    Stager(const fs::path& root, const StagingLimits& limits) : root_(root), limits_(limits) {}

    // Unpacks everything; the English reason of a refusal, empty on success.
    std::string unpack(const fs::path& file) {
        std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
        if (!reader) return "cannot read archives";
        // Only tar, gzip-compressed or not, is enabled. Any other input ends in one of the
        // refusals below.
        archive_read_support_filter_gzip(reader.get());
        archive_read_support_format_tar(reader.get());
        if (archive_read_open_filename(reader.get(), file.c_str(), 65536) != ARCHIVE_OK) {
            return "the archive cannot be opened";
        }
        std::uint64_t entries = 0;
        for (;;) {
            archive_entry* entry = nullptr;
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF) break;
            if (status != ARCHIVE_OK) return "the archive is damaged";
            // Entries are counted before they are examined, folders included. With 20000 as the
            // limit, the 20001st header refuses the archive.
            if (++entries > limits_.maxEntries) return "the archive has too many entries";
            const char* name = archive_entry_pathname(entry);
            const std::optional<std::vector<std::string>> parts = SafeParts(name);
            if (!parts) return std::string("a name leaves the folder: ") + (name ? name : "");
            if (archive_entry_hardlink(entry) != nullptr ||
                archive_entry_symlink(entry) != nullptr) {
                return std::string("a link: ") + name;
            }
            const mode_t type = archive_entry_filetype(entry);
            if (type == AE_IFDIR) {
                if (!MakeParents(root_, *parts, parts->size())) return "cannot create folders";
                continue;
            }
            // Devices, fifos and sockets are refused. So is a file whose name reduces to no parts,
            // such as "./".
            if (type != AE_IFREG || parts->empty()) {
                return std::string("not a regular file or folder: ") + name;
            }
            std::string error = writeFile(reader.get(), entry, *parts);
            if (!error.empty()) return error;
        }
        return {};
    }

  private:
    std::string writeFile(archive* reader, archive_entry* entry,
                          const std::vector<std::string>& parts) {
        // maxBytes - bytes_ cannot wrap, because bytes_ only grows by amounts checked against that
        // difference. A negative size counts as 0. Example: with a 1 GiB cap and 900 MiB written,
        // a 200 MiB header is refused before any file is created.
        if (archive_entry_size_is_set(entry) &&
            static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) >
                limits_.maxBytes - bytes_) {
            return "the archive is too large";
        }
        if (!MakeParents(root_, parts, parts.size() - 1)) return "cannot create folders";
        fs::path path = root_;
        for (const std::string& part : parts) path /= part;
        // O_EXCL: a second entry of the same name is refused rather than written over.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Any existing path at that name fails the open, whether it is a file, a folder or a link.
        // The file stays 0600 until its data is complete.
        if (fd < 0) return "cannot create " + parts.back() + " (twice in the archive?)";
        std::string error;
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                error = "the archive is damaged";
                break;
            }
            // Counted as it comes: the header's size is not to be trusted.
            if (static_cast<std::uint64_t>(n) > limits_.maxBytes - bytes_) {
                error = "the archive is too large";
                break;
            }
            bytes_ += static_cast<std::uint64_t>(n);
            if (!writeAll(fd, buffer, static_cast<std::size_t>(n))) {
                error = "cannot write the unpacked files (disk full?)";
                break;
            }
        }
        // Any execute bit gives 0755, and none gives 0644. Other bits, such as setuid, are never
        // copied. Example: 0700 becomes 0755, and 0600 becomes 0644.
        const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
        if (error.empty() && ::fchmod(fd, mode) != 0) error = "cannot set file modes";
        if (::close(fd) != 0 && error.empty()) error = "cannot write the unpacked files";
        return error;
    }

    // write may take fewer bytes than asked, so the loop repeats. EINTR is retried, and a
    // zero-byte write fails so the loop cannot spin.
    static bool writeAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    fs::path root_;
    StagingLimits limits_;
    std::uint64_t bytes_ = 0;
};

}  // namespace

// The comparison ignores case, and the prefix matches the database together with any name that
// extends it, such as "Corvellum.DB-journal".
bool IsUserFileName(std::string_view name) {
    const std::string lower = Lower(name);
    return lower == "corvellum.ini" || lower.starts_with("corvellum.db") ||
           lower == "installed.txt";
}

StagedRelease StageRelease(const fs::path& archive, const fs::path& programFolder,
                           std::string_view programName, const StagingLimits& limits) {
    StagedRelease out;
    // Removes the staging folder if one exists. It clears folder and content so callers never see
    // a removed path, then logs the reason.
    auto refuse = [&](const std::string& reason) {
        std::error_code ignored;
        if (!out.folder.empty()) fs::remove_all(out.folder, ignored);
        out = StagedRelease{};
        out.error = reason;
        LogWrite("UPDATE", "archive refused: " + reason);
        return out;
    };
    out.folder = MakePrivateFolder(programFolder, kStagingPrefix);
    if (out.folder.empty()) return refuse("cannot create a staging folder in the program folder");
    const fs::path unpacked = out.folder / "unpacked";
    if (::mkdir(unpacked.c_str(), 0755) != 0) return refuse("cannot create a staging folder");
    Stager stager(unpacked, limits);
    const std::string error = stager.unpack(archive);
    if (!error.empty()) return refuse(error);

    // A release may wrap its files in one top folder.
    std::error_code ec;
    std::vector<fs::path> top;
    for (const fs::directory_entry& entry : fs::directory_iterator(unpacked, ec)) {
        top.push_back(entry.path());
    }
    if (ec) return refuse("cannot read the staging folder");
    fs::path content = unpacked;
    // The folder is unwrapped only when the sole top entry is a real folder. Example: an archive
    // of "release/..." moves release to "new", while an archive holding one file moves unpacked
    // itself.
    if (top.size() == 1 && fs::is_directory(fs::symlink_status(top[0], ec))) content = top[0];
    out.content = out.folder / "new";
    // When content is unpacked itself, unpacked becomes "new" and the remove below finds nothing.
    // Otherwise unpacked is left empty and is removed.
    if (::rename(content.c_str(), out.content.c_str()) != 0) return refuse("cannot stage files");
    fs::remove_all(unpacked, ec);

    for (const fs::directory_entry& entry : fs::directory_iterator(out.content, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsUserFileName(name)) return refuse("the archive carries the user's file " + name);
        if (name.starts_with(kStagingPrefix)) return refuse("the archive carries " + name);
    }
    if (ec) return refuse("cannot read the staging folder");
    struct stat st {};
    const fs::path program = out.content / std::string(programName);
    // lstat makes a link with the program's name fail the regular-file test. 0100 is the owner
    // execute bit, which writeFile sets whenever the archive gave any execute bit.
    if (programName.empty() || ::lstat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & 0100) == 0) {
        return refuse("the archive holds no program " + std::string(programName));
    }
    out.ok = true;
    LogWrite("UPDATE", "release staged in " + out.folder.string());
    return out;
}

}  // namespace corvellum
