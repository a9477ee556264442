// Looking one tag up across every tag format a channel exposes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playback/tag_set.h"

namespace corvellum {

// The value of the first "key=value" string whose key equals name (ASCII case ignored).
std::string TagListValue(const std::vector<std::string>& list, std::string_view name);

// The value of the first "name:" line of a header list (name's case ignored), leading spaces
// skipped, ending at CR, LF or the end of the line; empty when no line has it.
std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name);

// The first non-empty value for name ("TITLE", "ARTIST", "ALBUM", "DATE", "YEAR",
// "TRACKNUMBER", "TRACK", "GENRE", "COMMENT", "DESCRIPTION"): the key=value lists, then the
// matching ID3v2 frame, then for a radio stream its metadata and headers. ID3v1 is left to the
// callers, which each fall back to it in their own way.
std::string TagValue(const TagSet& tags, std::string_view name);

}  // namespace corvellum
