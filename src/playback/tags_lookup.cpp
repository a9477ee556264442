/*
 * Looks up a named tag across the blocks of a TagSet and returns the first non-empty value.
 * TagValue tries the key=value lists in a fixed order, then the matching ID3v2 frame. Next come
 * the stream title and headers of an ICY stream, then the HTTP headers. TagListValue and
 * HeaderValue do the list and header matching, both ignoring ASCII case.
 */
#include "playback/tags_lookup.h"

#include <cstddef>

#include "common/utf.h"
#include "playback/id3_v2.h"
#include "playback/stream_title.h"

namespace corvellum {

namespace {

char AsciiLower(char c) {
    // Only ASCII letters are folded, so bytes of other encodings must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string_view Id3v2FrameFor(std::string_view name) {
    struct Pair {
        std::string_view name;
        std::string_view frame;
    };
    static constexpr Pair kFrames[] = {
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"}, {"ALBUM", "TALB"},
        {"YEAR", "TYER"},  {"DATE", "TDRC"},   {"TRACKNUMBER", "TRCK"},
        {"TRACK", "TRCK"}, {"GENRE", "TCON"},  {"COMMENT", "COMM"},
    };
    for (const Pair& pair : kFrames) {
        // Names are matched exactly, so lookups must use upper case; TRACK and TRACKNUMBER share
        // one frame.
        if (pair.name == name) return pair.frame;
    }
    return {};
}

}  // namespace

std::string TagListValue(const std::vector<std::string>& list, std::string_view name) {
    for (const std::string& entry : list) {
        const std::size_t equals = entry.find('=');
        // Entries without '=' are skipped; the value is everything after the first '=' of the
        // first matching key.
        if (equals == std::string::npos) continue;
        if (EqualsIgnoringCase(std::string_view(entry).substr(0, equals), name)) {
            return EightBitText(std::string_view(entry).substr(equals + 1));
        }
    }
    return {};
}

std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name) {
    for (const std::string& line : headers) {
        // The colon must follow the name directly. "icy-name: Radio X\r\n" gives "Radio X":
        // leading spaces are skipped and the value stops at CR or LF.
        if (line.size() <= name.size() || line[name.size()] != ':') continue;
        if (!EqualsIgnoringCase(std::string_view(line).substr(0, name.size()), name)) continue;
        std::size_t begin = name.size() + 1;
        while (begin < line.size() && line[begin] == ' ') ++begin;
        const std::size_t end = line.find_first_of("\r\n", begin);
        return EightBitText(
            std::string_view(line).substr(begin, end == std::string::npos ? end : end - begin));
    }
    return {};
}

std::string TagValue(const TagSet& tags, std::string_view name) {
    for (const auto* list : {&tags.vorbis, &tags.ape, &tags.mp4, &tags.wma, &tags.riffInfo}) {
        std::string value = TagListValue(*list, name);
        // An empty value counts as missing, so the search moves on to the next list.
        if (!value.empty()) return value;
    }
    if (const std::string_view frame = Id3v2FrameFor(name); !frame.empty() && tags.id3v2) {
        std::string value = Id3v2FrameText(*tags.id3v2, frame);
        if (!value.empty()) return value;
    }
    const bool title = name == "TITLE";
    const bool genre = name == "GENRE";
    if (!tags.icy.empty() && (title || genre || name == "ARTIST")) {
        // On an ICY stream, title and artist come first from the split StreamTitle. A title then
        // falls back to icy-name and a genre to icy-genre. An artist with no split part ends with
        // an empty result.
        if (!genre) {
            const StreamTitleParts parts =
                SplitStreamTitle(MetadataValue(tags.meta, "StreamTitle"));
            const std::string& part = title ? parts.title : parts.artist;
            if (!part.empty()) return part;
        }
        if (title || genre) {
            std::string value = HeaderValue(tags.icy, title ? "icy-name" : "icy-genre");
            if (!value.empty()) return value;
        }
    }
    if (title || genre) return HeaderValue(tags.http, title ? "icy-name" : "icy-genre");
    return {};
}

}  // namespace corvellum
