/*
 * Reads M3U playlists by streaming the bytes through a line reader that passes on only entry
 * lines, decoding each one and resolving it against the playlist's folder, and writes playlists
 * back as UTF-8 text. LoadM3u reads the open file in 64 KiB chunks and strips a byte-order mark
 * from the first chunk only. ReadM3uEntries runs the same reader over bytes in memory and decodes
 * without resolving. M3uText builds the saved text and SaveM3u hands it to an atomic file write.
 */
#include "playlist/m3u_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "playlist/playlist_entry.h"
#include "playlist/regular_file.h"
#include "settings/atomic_file.h"

namespace corvellum {
namespace {

// Blanks are cut at both ends, and CR and LF also at the end, so a CR LF file gives the same lines
// as an LF one.
std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty()) {
        char c = line.back();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        line.remove_suffix(1);
    }
    return line;
}

// Cuts the file into lines and hands each entry line (not blank, not "#", no NUL, within the
// line limit) to the sink, undecoded.
class M3uLineReader {
  public:
    explicit M3uLineReader(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

    // Takes the next piece of the file; a piece may end anywhere inside a line.
    void feed(std::string_view bytes) {
        // Each pass adds the bytes up to the next LF to the pending line and closes it; the tail
        // after the last LF waits in line_ for the next piece or finish(). Example: pieces "a\nb"
        // and "c\n" give the lines "a" and "bc".
        while (!bytes.empty()) {
            const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
            std::size_t len = nl ? static_cast<const char*>(nl) - bytes.data() : bytes.size();
            append(bytes.substr(0, len));
            if (!nl) return;
            endLine();
            bytes.remove_prefix(len + 1);
        }
    }

    void finish() { endLine(); }

  private:
    void append(std::string_view part) {
        if (overlong_) return;
        // Once a line passes the limit, its bytes are dropped and the rest of it is ignored up to
        // the next LF, so a file without line breaks cannot grow line_ without bound.
        if (line_.size() + part.size() > kMaxPlaylistLineBytes) {
            overlong_ = true;
            line_.clear();
            return;
        }
        line_.append(part);
    }

    void endLine() {
        // An overlong line is dropped whole, and the flag is reset so the line after it is read
        // normally.
        if (!overlong_) take(TrimLine(line_));
        overlong_ = false;
        line_.clear();
    }

    void take(std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        if (line.find('\0') != std::string_view::npos) return;
        sink_(line);
    }

    std::function<void(std::string_view)> sink_;
    std::string line_;
    bool overlong_ = false;
};

}  // namespace

std::vector<std::string> LoadM3u(const std::string& path, const ScanControl& control) {
    std::vector<std::string> entries;
    int fd = OpenRegularFile(path);
    if (fd < 0) return entries;
    const std::string prefix = PlaylistFolderPrefix(path);
    M3uLineReader reader([&](std::string_view line) {
        // After a cancel the remaining lines are still cut but not resolved, so no further folder
        // lines start scans.
        if (control.cancelled()) return;
        ResolvePlaylistEntry(DecodePlaylistText(line), prefix, entries, control);
    });
    static constexpr std::size_t kChunk = 1 << 16;
    std::string buffer(kChunk, '\0');
    bool first = true;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), kChunk);
        // A read cut short by a signal is retried; end of file (0) or any other error ends reading
        // and keeps the entries found so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
        // A read of a regular file returns the whole chunk unless the file ends, so the
        // first piece holds all three bytes of a byte-order mark when there is one.
        if (first && piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
        first = false;
        reader.feed(piece);
    }
    close(fd);
    // Flushes the last line when the file does not end with LF.
    reader.finish();
    return entries;
}

std::vector<std::string> ReadM3uEntries(std::string_view bytes) {
    std::vector<std::string> entries;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    M3uLineReader reader(
        [&](std::string_view line) { entries.push_back(DecodePlaylistText(line)); });
    reader.feed(bytes);
    reader.finish();
    return entries;
}

std::string M3uText(const std::vector<std::string>& entries) {
    std::size_t size = 13;
    // Each entry adds its own bytes plus two for CR LF, so the text is built with a single
    // reservation.
    for (const std::string& e : entries) size += e.size() + 2;
    std::string text;
    text.reserve(size);
    text.append("\xEF\xBB\xBF#EXTM3U\r\n");
    for (const std::string& e : entries) text.append(e).append("\r\n");
    return text;
}

bool SaveM3u(const std::filesystem::path& path, const std::vector<std::string>& entries) {
    return WriteFileAtomically(path, M3uText(entries));
}

}  // namespace corvellum
