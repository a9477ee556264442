// Podcasting 2.0 chapter documents (JSON) read into the player's chapter list.
#pragma once

#include <string_view>
#include <vector>

#include "playback/chapter.h"
#include "storage/http.h"

namespace corvellum {

// Reads the objects of the "chapters" array in document order: startTime (seconds, 0 when
// absent; a number or a numeric string) and title. True when at least one chapter was read.
bool ParseChapters(std::string_view json, std::vector<Chapter>& chapters);

// Fetches the document and reads it; false for an empty url, a failed fetch or no chapters.
bool LoadChapters(std::string_view url, std::vector<Chapter>& chapters,
                  const HttpLimits& limits = {});

}  // namespace corvellum
