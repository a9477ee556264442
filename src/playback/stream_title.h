// The song an internet radio station announces in its in-stream metadata.
#pragma once

#include <string>
#include <string_view>

#include "playback/tag_set.h"

namespace corvellum {

struct StreamTitleParts {
    std::string artist;
    std::string title;
};

// The value of name in a metadata block: name='value'; first, then name="value".
// Empty when the block does not hold the name.
std::string MetadataValue(std::string_view block, std::string_view name);

// Artist and song of a stream title, from a text="..." or title="..."/artist="..." form,
// else from "artist - song"; either part may be empty.
StreamTitleParts SplitStreamTitle(std::string_view value);

// The StreamTitle of the metadata block, as "artist - song" when both parts were found;
// empty when the stream sent none.
std::string StreamTitle(const TagSet& tags);

}  // namespace corvellum
