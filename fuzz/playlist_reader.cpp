// Feeds arbitrary bytes to the M3U and PLS text parsers. Only the parsing is fuzzed: resolving
// entries against the file system (a "/" entry scans the disk) stays out of the target.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "playlist/m3u_file.h"
#include "playlist/pls_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    corvellum::ReadM3uEntries(bytes);
    corvellum::ReadPlsEntries(bytes);
    return 0;
}
