// Feeds arbitrary bytes to the ID3v1/ID3v2 readers, the chapter readers, the stream-title
// parser and the reader of a URL's answer (station playlists, web pages).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "playback/chapters_tags.h"
#include "playback/id3_v1.h"
#include "playback/id3_v2.h"
#include "playback/station_link.h"
#include "playback/stream_title.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvellum;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Id3v1Tag v1;
    ParseId3v1(bytes, v1);
    for (const char* id : {"TIT2", "TPE1", "COMM", "TRCK"}) Id3v2FrameText(bytes, id);
    ChaptersFromId3v2(bytes);

    // The same bytes as Vorbis comments, one per line.
    std::vector<std::string> comments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            comments.emplace_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    ChaptersFromVorbis(comments);
    // Container chapters with untitled entries, named from leftover comments.
    std::vector<Chapter> marks;
    for (std::size_t i = 0; i < comments.size() && i < 64; ++i) {
        marks.push_back({static_cast<double>(comments[i].size()) - 8.0, ""});
    }
    ChaptersFromContainer(marks, comments);

    ExamineUrlAnswer(200, bytes);

    const std::string title = MetadataValue(bytes, "StreamTitle");
    SplitStreamTitle(title);
    return 0;
}
