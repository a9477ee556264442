/*
 * Reads the fixed fields of an ID3v1 block by their byte offsets, and maps the genre byte to a
 * name from a fixed table of 80 entries. ParseId3v1 never checks the first three bytes, which are
 * the block's marker, so any 128 bytes parse.
 */
#include "playback/id3_v1.h"

#include <array>
#include <cstddef>

#include "common/utf.h"

namespace corvellum {

namespace {

// Title, artist and album take 30 bytes each from offset 3, the year takes 4 bytes, the comment up
// to 30, and the genre the last byte.
constexpr std::size_t kBlockSize = 128;

// Spelled as in the original ID3v1 list, "Psychadelic" included.
constexpr std::array<std::string_view, 80> kGenres = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
};

// A field ends at its first zero byte or at its full width.
std::string Field(std::string_view block, std::size_t offset, std::size_t width) {
    // With a block of at least 128 bytes, every field lies wholly inside it. When the field has no
    // zero byte, find gives npos and the whole width is kept.
    std::string_view field = block.substr(offset, width);
    const std::size_t end = field.find('\0');
    return EightBitText(field.substr(0, end));
}

}  // namespace

bool ParseId3v1(std::string_view block, Id3v1Tag& tag) {
    // The tag is reset first so that a short block leaves an empty tag rather than the previous
    // tag's values.
    tag = Id3v1Tag{};
    if (block.size() < kBlockSize) return false;
    tag.title = Field(block, 3, 30);
    tag.artist = Field(block, 33, 30);
    tag.album = Field(block, 63, 30);
    tag.year = Field(block, 93, 4);
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(block[i]); };
    // ID3v1.1 marks a track number with a zero at byte 125 and a nonzero byte 126, which shortens
    // the comment to 28 bytes. Example: 00 07 at bytes 125 and 126 give track 7, while 00 00
    // leaves track 0 and a 30-byte comment.
    if (byteAt(125) == 0 && byteAt(126) != 0) {
        tag.comment = Field(block, 97, 28);
        tag.track = byteAt(126);
    } else {
        tag.comment = Field(block, 97, 30);
    }
    // The genre is kept as the raw byte, 0 to 255, even when the table has no name for it.
    tag.genre = byteAt(127);
    return true;
}

std::string_view Id3v1GenreName(int genre) {
    // Negative numbers are rejected as well, so any int may be passed.
    if (genre < 0 || genre >= static_cast<int>(kGenres.size())) return {};
    return kGenres[static_cast<std::size_t>(genre)];
}

}  // namespace corvellum
