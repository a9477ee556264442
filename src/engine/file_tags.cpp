/*
 * Fills a FileTags record from two sources: the raw ID3v1 and ID3v2 blocks read straight from the
 * file's bytes, and the metadata dictionaries FFmpeg has already parsed into an AVFormatContext.
 * ReadId3Blocks opens the file itself, while the two container readers only read a format context
 * that has already been opened. The demuxer's name decides which TagKind the key=value list is
 * filed under. For containers matched by none of the names, the list and hasList are left as they
 * were.
 */
#include "engine/file_tags.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace corvellum::engine {

namespace {

// ID3v2 declares its size in 7-bit bytes; the cap guards against a forged size.
constexpr std::uint64_t kMaxId3v2Bytes = 64u * 1024u * 1024u;

// Each byte carries 7 bits, with its top bit masked off, so the size spans 28 bits; bytes 00 00 02
// 01 give 2<<7 | 1 = 257.
std::uint32_t SynchsafeSize(const unsigned char* b) {
    return (std::uint32_t(b[0] & 0x7f) << 21) | (std::uint32_t(b[1] & 0x7f) << 14) |
           (std::uint32_t(b[2] & 0x7f) << 7) | std::uint32_t(b[3] & 0x7f);
}

bool ContainerIs(const char* names, const char* one) {
    // FFmpeg names some demuxers as a comma list ("mov,mp4,m4a,...").
    std::string list = std::string(",") + names + ",";
    // Commas on both sides make this a whole-name match: "mp4" is found in ",mov,mp4,m4a," but
    // "mp" is not.
    return list.find(std::string(",") + one + ",") != std::string::npos;
}

void AppendDict(const AVDictionary* dict, std::vector<std::string>* out) {
    const AVDictionaryEntry* e = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps the iteration on.
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        out->push_back(std::string(e->key) + "=" + e->value);
    }
}

}  // namespace

void ReadId3Blocks(const std::string& pathUtf8, FileTags* tags) {
    std::ifstream in(pathUtf8, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size >= 128) {
        char block[128];
        in.seekg(size - 128);
        // ID3v1 is a fixed 128-byte block at the very end of the file. It is kept only when it
        // starts "TAG", and is otherwise left as it was.
        if (in.read(block, 128) && std::memcmp(block, "TAG", 3) == 0) {
            tags->id3v1.assign(block, 128);
        }
    }
    // A failed read above sets the stream's fail bits, which would make the seek and read below
    // fail too.
    in.clear();
    if (size >= 10) {
        unsigned char header[10];
        in.seekg(0);
        // Header bytes 3 and 4 are the version and revision; 0xff in either is rejected.
        if (in.read(reinterpret_cast<char*>(header), 10) && std::memcmp(header, "ID3", 3) == 0 &&
            header[3] != 0xff && header[4] != 0xff) {
            // The synchsafe size excludes the 10-byte header, so the header is added back.
            std::uint64_t total = 10 + std::uint64_t(SynchsafeSize(header + 6));
            if (header[5] & 0x10) total += 10;  // footer present
            // A declared size past the end of the file is cut to what is there; 1000 declared in a
            // 600-byte file reads 600.
            if (total > static_cast<std::uint64_t>(size)) total = static_cast<std::uint64_t>(size);
            // A tag over the cap is skipped entirely, and id3v2 keeps its old value.
            if (total <= kMaxId3v2Bytes) {
                std::string bytes(static_cast<std::size_t>(total), '\0');
                in.seekg(0);
                if (in.read(bytes.data(), static_cast<std::streamsize>(total))) {
                    tags->id3v2 = std::move(bytes);
                }
            }
        }
    }
}

void ReadContainerTags(const AVFormatContext* format, int audioStream, FileTags* tags) {
    const char* name = format->iformat ? format->iformat->name : "";
    if (ContainerIs(name, "ogg") || ContainerIs(name, "flac")) {
        tags->listKind = TagKind::kVorbis;
    } else if (ContainerIs(name, "ape") || ContainerIs(name, "wv") || ContainerIs(name, "mpc") ||
               ContainerIs(name, "mpc8") || ContainerIs(name, "tak")) {
        tags->listKind = TagKind::kApe;
    } else if (ContainerIs(name, "mp4") || ContainerIs(name, "m4a")) {
        tags->listKind = TagKind::kMp4;
    } else if (ContainerIs(name, "asf")) {
        tags->listKind = TagKind::kWma;
    } else if (ContainerIs(name, "wav") || ContainerIs(name, "avi") || ContainerIs(name, "w64")) {
        tags->listKind = TagKind::kRiffInfo;
    } else {
        return;  // MP3 and others: their tags are the raw ID3 blocks
    }
    // Cleared first, so repeated calls do not pile up entries.
    tags->list.clear();
    AppendDict(format->metadata, &tags->list);
    // Ogg carries its comments on the stream, not the container.
    if (audioStream >= 0) AppendDict(format->streams[audioStream]->metadata, &tags->list);
    tags->hasList = true;
}

void ReadContainerChapters(const AVFormatContext* format, FileTags* tags) {
    tags->chapters.clear();
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* chapter = format->chapters[i];
        // A zero denominator would divide by zero in av_q2d, so the chapter is dropped.
        if (!chapter || chapter->time_base.den == 0) continue;
        ChapterMark mark;
        mark.start = static_cast<double>(chapter->start) * av_q2d(chapter->time_base);
        // Written as a negated >=, so that both negative and NaN starts become 0.
        if (!(mark.start >= 0)) mark.start = 0;
        if (const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0)) {
            mark.title = title->value;
        }
        tags->chapters.push_back(std::move(mark));
    }
    // Stable, so chapters with equal starts keep FFmpeg's order.
    std::stable_sort(tags->chapters.begin(), tags->chapters.end(),
                     [](const ChapterMark& a, const ChapterMark& b) { return a.start < b.start; });
}

}  // namespace corvellum::engine
