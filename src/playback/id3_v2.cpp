#include "playback/id3_v2.h"

#include <cstddef>
#include <cstdint>

#include "common/utf.h"

namespace corvellum {

namespace {

constexpr std::size_t kTagHeaderSize = 10;

std::uint32_t Byte(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    return Byte(bytes, at) << 24 | Byte(bytes, at + 1) << 16 | Byte(bytes, at + 2) << 8 |
           Byte(bytes, at + 3);
}

std::uint32_t BigEndian24(std::string_view bytes, std::size_t at) {
    return Byte(bytes, at) << 16 | Byte(bytes, at + 1) << 8 | Byte(bytes, at + 2);
}

// Seven bits per byte, so that no size byte can look like the start of an MPEG frame.
std::uint32_t Synchsafe32(std::string_view bytes, std::size_t at) {
    return (Byte(bytes, at) & 0x7F) << 21 | (Byte(bytes, at + 1) & 0x7F) << 14 |
           (Byte(bytes, at + 2) & 0x7F) << 7 | (Byte(bytes, at + 3) & 0x7F);
}

// Version 2.2 used three-character ids for the frames the player reads.
std::string_view Version2Id(std::string_view frameId) {
    struct Pair {
        std::string_view v3;
        std::string_view v2;
    };
    static constexpr Pair kIds[] = {
        {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}, {"TYER", "TYE"},
        {"TRCK", "TRK"}, {"TCON", "TCO"}, {"COMM", "COM"},
    };
    for (const Pair& pair : kIds) {
        if (pair.v3 == frameId) return pair.v2;
    }
    return {};
}

std::string Utf16Text(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // A lone last byte of an odd-length run is no whole unit and is left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t first = Byte(bytes, i);
        const std::uint32_t second = Byte(bytes, i + 1);
        const char16_t unit =
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return Utf16ToUtf8(units);
}

// Length of a zero-terminated string at the start of bytes, and of its terminator: one zero
// byte for the 8-bit encodings, one aligned zero unit for UTF-16. Without a terminator the
// string takes all the bytes.
std::size_t TerminatedLength(unsigned char encoding, std::string_view bytes) {
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i + 2;
        }
        return bytes.size();
    }
    const std::size_t zero = bytes.find('\0');
    return zero == std::string_view::npos ? bytes.size() : zero + 1;
}

}  // namespace

int Id3v2Version(std::string_view tag) {
    if (tag.size() < kTagHeaderSize || tag.substr(0, 3) != "ID3") return 0;
    const int version = static_cast<int>(Byte(tag, 3));
    return version >= 2 && version <= 4 ? version : 0;
}

bool ForEachId3v2Frame(std::string_view tag, const Id3v2FrameVisitor& visit) {
    const int version = Id3v2Version(tag);
    if (version == 0) return false;
    const std::uint64_t claimed = std::uint64_t{Synchsafe32(tag, 6)} + kTagHeaderSize;
    const std::size_t end = claimed < tag.size() ? static_cast<std::size_t>(claimed) : tag.size();
    std::uint64_t start = kTagHeaderSize;
    if (version >= 3 && (Byte(tag, 5) & 0x40) != 0 && end >= kTagHeaderSize + 4) {
        // Version 3 counts the extended header without its own size field, version 4 with it.
        start += version == 3 ? std::uint64_t{BigEndian32(tag, kTagHeaderSize)} + 4
                              : std::uint64_t{Synchsafe32(tag, kTagHeaderSize)};
    }
    if (start >= end) return true;
    WalkId3v2Frames(tag.substr(static_cast<std::size_t>(start), end - start), version, visit);
    return true;
}

void WalkId3v2Frames(std::string_view frames, int version, const Id3v2FrameVisitor& visit) {
    const std::size_t idSize = version == 2 ? 3 : 4;
    const std::size_t headerSize = version == 2 ? 6 : 10;
    std::size_t pos = 0;
    while (frames.size() - pos >= headerSize) {
        if (frames[pos] == '\0') break;
        std::uint32_t size = 0;
        if (version == 2) {
            size = BigEndian24(frames, pos + 3);
        } else if (version == 3) {
            size = BigEndian32(frames, pos + 4);
        } else {
            size = Synchsafe32(frames, pos + 4);
        }
        if (size == 0 || size > frames.size() - pos - headerSize) break;
        const Id3v2Frame frame{frames.substr(pos, idSize), frames.substr(pos + headerSize, size)};
        if (!visit(frame)) return;
        pos += headerSize + size;
    }
}

std::string DecodeId3v2Text(unsigned char encoding, std::string_view bytes) {
    switch (encoding) {
        case 0:
            // Declared Latin-1, but taggers write UTF-8 and Windows-1252 there as well.
            return EightBitText(bytes.substr(0, bytes.find('\0')));
        case 1:
            if (bytes.size() >= 2 && Byte(bytes, 0) == 0xFE && Byte(bytes, 1) == 0xFF) {
                return Utf16Text(bytes.substr(2), true);
            }
            if (bytes.size() >= 2 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xFE) {
                return Utf16Text(bytes.substr(2), false);
            }
            return Utf16Text(bytes, false);
        case 2:
            return Utf16Text(bytes, true);
        case 3:
            return EightBitText(bytes.substr(0, bytes.find('\0')));
        default:
            return {};
    }
}

std::string Id3v2FrameText(std::string_view tag, std::string_view frameId) {
    const int version = Id3v2Version(tag);
    const std::string_view wanted = version == 2 ? Version2Id(frameId) : frameId;
    if (wanted.empty()) return {};
    const bool comment = frameId == "COMM";
    std::string text;
    ForEachId3v2Frame(tag, [&](const Id3v2Frame& frame) {
        if (frame.id != wanted) return true;
        const unsigned char encoding = static_cast<unsigned char>(frame.data[0]);
        std::string_view body = frame.data.substr(1);
        if (comment) {
            // Language code, then the content description, then the comment itself.
            if (body.size() < 3) return false;
            body.remove_prefix(3);
            body.remove_prefix(TerminatedLength(encoding, body));
        }
        text = DecodeId3v2Text(encoding, body);
        return false;
    });
    return text;
}

}  // namespace corvellum
