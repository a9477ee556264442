/*
 * Pulls the StreamTitle out of a station's metadata block and splits it into artist and song.
 * MetadataValue finds the raw field and converts its 8-bit text. SplitStreamTitle tries the
 * text="..." form, then title="..."/artist="...", then an "artist - song" split. StreamTitle joins
 * the parts back into the text the player speaks.
 */
#include "playback/stream_title.h"

#include "common/utf.h"

namespace corvellum {

namespace {

// The text after marker up to the next double quote; empty without a closing quote.
std::string QuotedAfter(std::string_view value, std::size_t markerEnd) {
    const std::size_t close = value.find('"', markerEnd);
    if (close == std::string_view::npos) return {};
    return std::string(value.substr(markerEnd, close - markerEnd));
}

std::string RawMetadataValue(std::string_view block, std::string_view name) {
    const std::string single = std::string(name) + "='";
    std::size_t at = block.find(single);
    if (at != std::string_view::npos) {
        const std::size_t begin = at + single.size();
        // A single-quoted value ends at "';", so an apostrophe inside a title does not cut it
        // short: StreamTitle='Don't Stop'; gives "Don't Stop".
        const std::size_t end = block.find("';", begin);
        if (end != std::string_view::npos) return std::string(block.substr(begin, end - begin));
        // The last field may lack its semicolon; then the rest of the block is taken and one
        // trailing quote is dropped.
        std::string_view rest = block.substr(begin);
        if (!rest.empty() && rest.back() == '\'') rest.remove_suffix(1);
        return std::string(rest);
    }
    const std::string dbl = std::string(name) + "=\"";
    at = block.find(dbl);
    if (at != std::string_view::npos) {
        const std::size_t begin = at + dbl.size();
        const std::size_t end = block.find('"', begin);
        // Without a closing quote, the double-quoted value runs to the end of the block.
        return std::string(block.substr(begin, end == std::string_view::npos ? end : end - begin));
    }
    return {};
}

}  // namespace

std::string MetadataValue(std::string_view block, std::string_view name) {
    // Stations send titles in whatever 8-bit encoding their software uses.
    return EightBitText(RawMetadataValue(block, name));
}

StreamTitleParts SplitStreamTitle(std::string_view value) {
    StreamTitleParts parts;
    constexpr std::string_view kTextMarker = " - text=\"";
    constexpr std::string_view kTitleMarker = "title=\"";
    constexpr std::string_view kArtistMarker = "artist=\"";
    if (const std::size_t at = value.find(kTextMarker); at != std::string_view::npos) {
        parts.artist = std::string(value.substr(0, at));
        parts.title = QuotedAfter(value, at + kTextMarker.size());
    } else if (const std::size_t t = value.find(kTitleMarker); t != std::string_view::npos) {
        parts.title = QuotedAfter(value, t + kTitleMarker.size());
        if (const std::size_t a = value.find(kArtistMarker); a != std::string_view::npos) {
            parts.artist = QuotedAfter(value, a + kArtistMarker.size());
        }
    }
    // Only when neither form gave anything is the value split at its first " - ": "A - B - C"
    // gives artist "A" and song "B - C".
    if (parts.artist.empty() && parts.title.empty()) {
        if (const std::size_t dash = value.find(" - "); dash != std::string_view::npos) {
            parts.artist = std::string(value.substr(0, dash));
            parts.title = std::string(value.substr(dash + 3));
        } else {
            parts.title = std::string(value);
        }
    }
    return parts;
}

std::string StreamTitle(const TagSet& tags) {
    const std::string value = MetadataValue(tags.meta, "StreamTitle");
    if (value.empty()) return {};
    StreamTitleParts parts = SplitStreamTitle(value);
    if (!parts.artist.empty() && !parts.title.empty()) return parts.artist + " - " + parts.title;
    if (!parts.title.empty()) return parts.title;
    // Reached when only the artist was found, for example 'Artist - text="Song' with no closing
    // quote; the raw value is then returned whole.
    return value;
}

}  // namespace corvellum
