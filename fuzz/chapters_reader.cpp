// Feeds arbitrary bytes to the chapters document reader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "podcasts/chapters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvellum;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<Chapter> chapters;
    const bool any = ParseChapters(bytes, chapters);
    if (any != !chapters.empty()) std::abort();
    for (const Chapter& c : chapters) {
        if (!std::isfinite(c.start) || c.start < 0) std::abort();
        // Titles are always valid UTF-8, whatever bytes the document held.
        if (!IsValidUtf8(c.title)) std::abort();
    }
    return 0;
}
