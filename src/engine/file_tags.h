// Tags read straight from a file's bytes and from FFmpeg's metadata.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

struct AVFormatContext;

namespace corvellum::engine {

struct FileTags {
    std::string id3v1;  // 128 bytes starting "TAG", or empty
    std::string id3v2;  // whole tag starting "ID3", or empty
    TagKind listKind = TagKind::kVorbis;
    bool hasList = false;
    std::vector<std::string> list;  // "key=value"
    std::vector<ChapterMark> chapters;
};

// Reads the raw ID3 blocks of a file (at most the tag sizes are read, never the whole file).
void ReadId3Blocks(const std::string& pathUtf8, FileTags* tags);
// The key=value list FFmpeg found, filed under the tag kind its container carries.
void ReadContainerTags(const AVFormatContext* format, int audioStream, FileTags* tags);
// FFmpeg's chapter list, in start order.
void ReadContainerChapters(const AVFormatContext* format, FileTags* tags);

}  // namespace corvellum::engine
