// Small helpers shared by the effect processors: sample hygiene, level conversions and a guard
// that keeps denormal numbers out of recursive filters.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define CORVELLUM_HAS_MXCSR 1
#endif

namespace corvellum {

// Replaces NaN and infinite samples with silence so that no recursive state is poisoned.
inline void SanitizeBlock(float* samples, int count) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        // Exponent all ones: NaN or infinity.
        if ((bits & 0x7f800000u) == 0x7f800000u) samples[i] = 0.0f;
    }
}

inline float DbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}
inline float MillibelToGain(float mb) {
    return std::pow(10.0f, mb / 2000.0f);
}

// Sets flush-to-zero and denormals-are-zero for the scope of one block, restoring the caller's
// mode afterwards; feedback loops then decay to exact zero instead of crawling through denormals.
class DenormalGuard {
  public:
#ifdef CORVELLUM_HAS_MXCSR
    DenormalGuard() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | 0x8040u);
    }
    ~DenormalGuard() {
        _mm_setcsr(saved_);
    }

  private:
    unsigned int saved_;
#else
    DenormalGuard() = default;
#endif
  public:
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;
};

// Fast base-2 logarithm and power, accurate to about 1e-4 (0.0006 dB), for per-sample gain laws.
inline float FastLog2(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float exponent = static_cast<float>(static_cast<int>((bits >> 23) & 0xff) - 127);
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);  // mantissa in [1, 2)
    // log2(m) = 2/ln2 * atanh(t) with t = (m - 1) / (m + 1) <= 1/3: four series terms suffice.
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float p = 2.8853901f * t * (1.0f + t2 * (0.33333333f + t2 * (0.2f + t2 * 0.14285714f)));
    return exponent + p;
}

inline float FastExp2(float x) {
    if (x < -126.0f) return 0.0f;
    if (x > 127.0f) x = 127.0f;
    const float fl = std::floor(x);
    const float f = x - fl;
    // Polynomial for 2^f on [0, 1).
    const float p =
        1.0f + f * (0.69314718f +
                    f * (0.24022652f + f * (0.05550411f + f * (0.00961813f + f * 0.00133336f))));
    const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<int>(fl) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

}  // namespace corvellum
