// Builders for the tag bytes the playback tests feed to the readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum::test {

inline std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

inline std::string Synchsafe(std::uint32_t v) {
    return {static_cast<char>(v >> 21 & 0x7F), static_cast<char>(v >> 14 & 0x7F),
            static_cast<char>(v >> 7 & 0x7F), static_cast<char>(v & 0x7F)};
}

// A frame as a tag of the given major version lays it out.
inline std::string Frame(int version, std::string_view id, std::string_view data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    std::string frame(id);
    if (version == 2) {
        frame += Be32(size).substr(1);
    } else {
        frame += version == 4 ? Synchsafe(size) : Be32(size);
        frame += std::string(2, '\0');
    }
    frame += data;
    return frame;
}

// A tag holding body (frames, and an extended header when the flags say so). The header's
// size is the body's unless claimedSize is given.
inline std::string Tag(int version, std::string_view body, unsigned char flags = 0,
                       std::int64_t claimedSize = -1) {
    std::string tag = "ID3";
    tag += static_cast<char>(version);
    tag += '\0';
    tag += static_cast<char>(flags);
    tag += Synchsafe(static_cast<std::uint32_t>(claimedSize >= 0 ? claimedSize : body.size()));
    tag += body;
    return tag;
}

inline std::string Utf16Le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

inline std::string Utf16Be(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

inline const std::string kBomLe = "\xFF\xFE";
inline const std::string kBomBe = "\xFE\xFF";

// A text frame's data: the encoding byte, then the bytes.
inline std::string Text(char encoding, std::string_view bytes) {
    return std::string(1, encoding) + std::string(bytes);
}

inline std::string Padded(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, '\0');
    return field;
}

// An ID3v1.1 block when track is not 0, else an ID3v1.0 block with a 30-byte comment.
inline std::string Id3v1Block(std::string_view title, std::string_view artist,
                              std::string_view album, std::string_view year,
                              std::string_view comment, int track, int genre) {
    std::string block =
        "TAG" + Padded(title, 30) + Padded(artist, 30) + Padded(album, 30) + Padded(year, 4);
    if (track != 0) {
        block += Padded(comment, 28);
        block += '\0';
        block += static_cast<char>(track);
    } else {
        block += Padded(comment, 30);
    }
    block += static_cast<char>(genre);
    return block;
}

}  // namespace corvellum::test
