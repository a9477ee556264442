// Reading ID3v2 tags (versions 2.2, 2.3 and 2.4): the frame walk and the text frames.
// Every read stays inside the bytes given, whatever sizes the tag claims.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvellum {

struct Id3v2Frame {
    // Four characters for versions 3 and 4, three for version 2.
    std::string_view id;
    std::string_view data;
};

// Called for each frame in tag order; returning false ends the walk.
using Id3v2FrameVisitor = std::function<bool(const Id3v2Frame&)>;

// The major version (2, 3 or 4) of a tag that starts with "ID3", else 0.
int Id3v2Version(std::string_view tag);

// Walks the frames of a whole tag: the header's size (clamped to the bytes given) bounds the
// walk and an extended header is skipped. False when the tag is not one this reader knows.
bool ForEachId3v2Frame(std::string_view tag, const Id3v2FrameVisitor& visit);

// Walks a run of frames laid out as in a tag of the given major version (the sub-frames of a
// CHAP frame). The walk ends at a zero id byte, a zero size or a frame running past the run.
void WalkId3v2Frames(std::string_view frames, int version, const Id3v2FrameVisitor& visit);

// Text in one of the four ID3v2 encodings (0 ISO-8859-1, 1 UTF-16 with byte-order mark,
// 2 UTF-16 big-endian, 3 UTF-8) as UTF-8. The text ends at its first zero character; an
// unknown encoding gives the empty text.
std::string DecodeId3v2Text(unsigned char encoding, std::string_view bytes);

// The text of the first frame with the given four-character id ("TIT2", "COMM"...), UTF-8;
// empty when the tag or the frame is missing. For "COMM" the language and the description are
// skipped. A version 2.2 tag is searched under the matching three-character id.
std::string Id3v2FrameText(std::string_view tag, std::string_view frameId);

}  // namespace corvellum
