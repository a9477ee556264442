// Feeds arbitrary bytes to the directory answer scanners and the playlist text readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "radio/radio_text.h"
#include "radio/station_search.h"
#include "radio/stream_resolve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corvellum::ParseRadioBrowserStations(text);
    corvellum::ParseTuneInOutlines(text);
    corvellum::ParseIHeartStations(text);
    corvellum::ParseCountries(text);
    corvellum::DecodeJsonString(text);
    corvellum::RadioDecodeXmlEntities(text);
    corvellum::FirstStreamInPlaylist(text);
    corvellum::PlaylistCandidates(text);
    return 0;
}
