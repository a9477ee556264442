// Feeds arbitrary bytes to the favorites import readers (PLS and M3U).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "radio/radio_favorites.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    corvellum::ReadPlsStations(bytes);
    corvellum::ReadM3uStations(bytes);
    return 0;
}
