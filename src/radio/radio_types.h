// The records shared by station search, stream resolution and the Radio dialog.
#pragma once

#include <cstdint>
#include <string>

namespace corvellum {

enum class RadioSource : std::int32_t { kRadioBrowser = 0, kTuneIn = 1, kIHeart = 2 };

// One row of a directory search (texts UTF-8).
struct StationResult {
    std::string name;
    std::string url;        // directory link; for TuneIn a tune link; empty for iHeartRadio
    std::string stationId;  // iHeartRadio only, digits
    std::string subtitle;   // shown in brackets after the name
    std::string codec;
    std::int32_t bitrate = 0;  // kbit/s, 0 = not given
    RadioSource source = RadioSource::kRadioBrowser;

    bool operator==(const StationResult&) const = default;
};

struct StreamCandidate {
    std::string url;
    std::string label;

    bool operator==(const StreamCandidate&) const = default;
};

// Base URLs ("scheme://host[:port]") of the three directories.
struct RadioHosts {
    std::string radioBrowser;
    std::string tuneIn;
    std::string iHeart;
};

}  // namespace corvellum
