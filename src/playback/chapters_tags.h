// Chapters written into a file's own tags: Vorbis CHAPTERnn comments and ID3v2 CHAP frames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playback/chapter.h"
#include "playback/tag_set.h"

namespace corvellum {

// From CHAPTERnn=time and CHAPTERnnNAME=title comments, in chapter-number order. A chapter
// without a time above 0 is kept only when it is number 1; an unnamed one is "Chapter nn".
std::vector<Chapter> ChaptersFromVorbis(const std::vector<std::string>& comments);

// From the CHAP frames of an ID3v2 tag, titled by their TIT2 sub-frame (else "Chapter n" by
// their place among the frames) and sorted by start time.
std::vector<Chapter> ChaptersFromId3v2(std::string_view tag);

// The container's chapter list in start order. An untitled chapter takes a CHAPTERnnNAME left
// among the Vorbis comments for its place n, else is "Chapter n".
std::vector<Chapter> ChaptersFromContainer(const std::vector<Chapter>& marks,
                                           const std::vector<std::string>& comments);

// The Vorbis chapters, else the ID3v2 ones, else the container's.
std::vector<Chapter> ChaptersFromTags(const TagSet& tags);

}  // namespace corvellum
