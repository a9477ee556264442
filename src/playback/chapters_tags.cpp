/*
 * Reads chapter lists from three sources and uses the first that yields any: Vorbis CHAPTERnn
 * comments gathered into a map keyed by chapter number, ID3v2 CHAP frames walked with the shared
 * ID3v2 frame reader, and the container's own chapter marks. The Vorbis and container paths share
 * CollectVorbisEntries; the container path uses it only for names left over among the comments.
 * Every path gives each chapter a title, falling back to a translated numbered name.
 */
#include "playback/chapters_tags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

#include "playback/id3_v2.h"
#include "playback/tags_format.h"
#include "playback/time_parse.h"

namespace corvellum {

namespace {

// The prefix must already be uppercase, because only the text's ASCII letters are folded; a
// lowercase prefix would never match.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string UnnamedChapter(long long number) {
    return FormatTranslated("Chapter %d", {number});
}

// hasName tells a comment with an empty title apart from no name comment at all. The time stays 0
// until a CHAPTERnn= comment sets it.
struct VorbisEntry {
    double time = 0;
    std::string name;
    bool hasName = false;
};

// There is no bounds check here, so the caller must make sure that four bytes exist from at.
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    const auto b = [&](std::size_t i) {
        return std::uint32_t{static_cast<unsigned char>(bytes[i])};
    };
    return b(at) << 24 | b(at + 1) << 16 | b(at + 2) << 8 | b(at + 3);
}

// The title in a CHAP frame's first TIT2 sub-frame of more than one byte.
std::string ChapterTitle(std::string_view subFrames, int version) {
    std::string title;
    WalkId3v2Frames(subFrames, version, [&](const Id3v2Frame& frame) {
        // A sub-frame of one byte holds only its encoding byte, so it is passed over.
        if (frame.id != "TIT2" || frame.data.size() <= 1) return true;
        title = DecodeId3v2Text(static_cast<unsigned char>(frame.data[0]), frame.data.substr(1));
        return false;
    });
    return title;
}

std::map<long long, VorbisEntry> CollectVorbisEntries(const std::vector<std::string>& comments) {
    std::map<long long, VorbisEntry> entries;
    for (const std::string& comment : comments) {
        std::string_view rest = comment;
        if (!StartsWithIgnoringCase(rest, "CHAPTER")) continue;
        // Seven is the length of CHAPTER.
        rest.remove_prefix(7);
        long long number = 0;
        std::size_t digits = 0;
        // Leading zeros fold away, so CHAPTER01 and CHAPTER1 share entry 1, and a later comment
        // for the same number overwrites an earlier one.
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            // A number too long to be a real chapter is no chapter.
            if (number > 1'000'000'000) break;
            number = number * 10 + (rest[digits] - '0');
            ++digits;
        }
        // Example: CHAPTER12345678901 stops after ten digits at 1234567890, which is over the
        // limit, so the comment is skipped. CHAPTER0 is skipped as well.
        if (digits == 0 || number <= 0 || number > 1'000'000'000) continue;
        rest.remove_prefix(digits);
        // What follows the digits decides the kind: CHAPTER02=00:01:30 sets entry 2's time and
        // CHAPTER02NAME=Verse sets its title. Any other suffix is ignored.
        if (!rest.empty() && rest.front() == '=') {
            entries[number].time = ParseChapterTime(rest.substr(1));
        } else if (StartsWithIgnoringCase(rest, "NAME=")) {
            VorbisEntry& entry = entries[number];
            entry.name = std::string(rest.substr(5));
            entry.hasName = true;
        }
    }
    return entries;
}

}  // namespace

std::vector<Chapter> ChaptersFromVorbis(const std::vector<std::string>& comments) {
    const std::map<long long, VorbisEntry> entries = CollectVorbisEntries(comments);
    std::vector<Chapter> chapters;
    for (const auto& [number, entry] : entries) {
        // The negated test also drops a NaN time. A name without a time therefore vanishes, unless
        // it belongs to chapter 1, which may start at 0.
        if (!(entry.time > 0) && number != 1) continue;
        chapters.push_back({entry.time, entry.hasName ? entry.name : UnnamedChapter(number)});
    }
    return chapters;
}

std::vector<Chapter> ChaptersFromId3v2(std::string_view tag) {
    const int version = Id3v2Version(tag);
    std::vector<Chapter> chapters;
    ForEachId3v2Frame(tag, [&](const Id3v2Frame& frame) {
        if (frame.id != "CHAP") return true;
        const std::size_t idEnd = frame.data.find('\0');
        // The element id ends at the first zero byte, and at least four bytes must follow it: the
        // start time in milliseconds.
        if (idEnd == std::string_view::npos || frame.data.size() - idEnd - 1 < 4) return true;
        const std::size_t timesAt = idEnd + 1;
        Chapter chapter;
        // Example: the bytes 00 00 EA 60 are 60000 ms, so the chapter starts at 60 s.
        chapter.start = BigEndian32(frame.data, timesAt) / 1000.0;
        // Start and end times and the two byte offsets come before the sub-frames.
        if (frame.data.size() - timesAt > 16) {
            chapter.title = ChapterTitle(frame.data.substr(timesAt + 16), version);
        }
        // The fallback number counts the CHAP frames kept so far, in tag order. After the sort
        // below, Chapter 3 can therefore come before Chapter 1.
        if (chapter.title.empty()) {
            chapter.title = UnnamedChapter(static_cast<long long>(chapters.size()) + 1);
        }
        chapters.push_back(std::move(chapter));
        return true;
    });
    // The sort is stable, so chapters with equal starts keep their frame order.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    return chapters;
}

std::vector<Chapter> ChaptersFromContainer(const std::vector<Chapter>& marks,
                                           const std::vector<std::string>& comments) {
    std::vector<Chapter> chapters = marks;
    for (Chapter& chapter : chapters) {
        // The clamp comes before sorting so that a NaN, which compares false both ways, cannot
        // upset the sort order.
        if (!(chapter.start >= 0)) chapter.start = 0;  // NaN too
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    // FFmpeg drops a CHAPTERnnNAME comment that comes before its CHAPTERnn time and leaves it
    // among the tags; such a name still belongs to chapter nn.
    const std::map<long long, VorbisEntry> leftovers = CollectVorbisEntries(comments);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        if (!chapters[i].title.empty()) continue;
        // The number is the chapter's place after sorting, not any number the container gave. A
        // leftover CHAPTER02NAME therefore names whichever chapter sorts second.
        const long long number = static_cast<long long>(i) + 1;
        const auto named = leftovers.find(number);
        chapters[i].title = named != leftovers.end() && named->second.hasName
                                ? named->second.name
                                : UnnamedChapter(number);
    }
    return chapters;
}

std::vector<Chapter> ChaptersFromTags(const TagSet& tags) {
    std::vector<Chapter> chapters = ChaptersFromVorbis(tags.vorbis);
    // ID3v2 is read only when the Vorbis comments give no chapter at all; the two sources are
    // never merged.
    if (chapters.empty() && tags.id3v2) chapters = ChaptersFromId3v2(*tags.id3v2);
    // FFmpeg moves Vorbis chapter comments out of the tag list into its own chapter list, and
    // MP4 and Matroska have no tag form of them at all.
    if (chapters.empty()) chapters = ChaptersFromContainer(tags.containerChapters, tags.vorbis);
    return chapters;
}

}  // namespace corvellum
