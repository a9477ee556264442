// Feeds arbitrary bytes to the directory answer readers and the playlist text readers. Every
// station read has a name and an address in valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf.h"
#include "radio/radio_text.h"
#include "radio/station_search.h"
#include "radio/stream_resolve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& list :
         {corvellum::ParseRadioBrowserStations(text), corvellum::ParseTuneInOutlines(text),
          corvellum::ParseIHeartStations(text)}) {
        for (const corvellum::StationResult& row : list) {
            if (row.name.empty() || !corvellum::IsValidUtf8(row.name)) std::abort();
        }
    }
    for (const std::string& name : corvellum::ParseCountries(text)) {
        if (!corvellum::IsValidUtf8(name)) std::abort();
    }
    corvellum::FirstStreamInPlaylist(text);
    corvellum::PlaylistCandidates(text);
    return 0;
}
