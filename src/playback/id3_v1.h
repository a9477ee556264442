// The fixed 128-byte ID3v1 block at the end of old MP3 files, and its genre list.
#pragma once

#include <string>
#include <string_view>

namespace corvellum {

struct Id3v1Tag {
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    // ID3v1.1 track number; 0 when the block has none.
    int track = 0;
    int genre = 255;
};

// Reads the block's fields; false (and an empty tag) when the block is shorter than 128 bytes.
// The text is UTF-8 when its bytes are valid UTF-8, else read as Windows-1252.
bool ParseId3v1(std::string_view block, Id3v1Tag& tag);

// The standard name of an ID3v1 genre number, empty for 80 and above.
std::string_view Id3v1GenreName(int genre);

}  // namespace corvellum
