#include "playlist/random_source.h"

#include <chrono>
#include <memory>
#include <random>

namespace corvellum {

RandomSource ClockSeededRandom() {
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    // Shared so that copies of the source keep drawing from one sequence.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

}  // namespace corvellum
