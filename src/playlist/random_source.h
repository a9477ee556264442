// The random draws behind shuffle.
#pragma once

#include <cstdint>
#include <functional>

namespace corvellum {

// One pseudo-random number per call. Tests pass a scripted sequence.
using RandomSource = std::function<std::uint32_t()>;

// A generator seeded from the clock, so shuffle takes a different order on every run.
RandomSource ClockSeededRandom();

}  // namespace corvellum
