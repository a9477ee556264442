#include "audio/center_cancel_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/dsp_util.h"

namespace corvellum {

namespace {
constexpr int kN = CenterCancelProcessor::kFrameLength;
constexpr int kRing = 2 * kN;
// Hann analysis and synthesis windows at 75 % overlap sum to 1.5; this brings the overlap-add
// back to unity gain.
constexpr float kOverlapScale = 1.0f / 1.5f;
}  // namespace

CenterCancelProcessor::CenterCancelProcessor()
    : fft_(std::make_unique<RealFft>(kN)),
      window_(kN),
      inputLeft_(kN),
      inputRight_(kN),
      ringLeft_(kRing),
      ringRight_(kRing),
      work_(kN),
      left_(kN + 2),
      right_(kN + 2) {
    for (int i = 0; i < kN; ++i)
        window_[i] = static_cast<float>((1.0 - std::cos(2 * std::numbers::pi * i / (kN - 1))) / 2);
}

CenterCancelProcessor::~CenterCancelProcessor() = default;

void CenterCancelProcessor::process(float* interleaved, int frames, int channels, int /*rate*/) {
    if (interleaved == nullptr || frames <= 0 || channels != 2 || !fft_->valid()) return;
    DenormalGuard guard;
    SanitizeBlock(interleaved, frames * 2);
    const float a = std::clamp(amount(), -1.0f, 1.0f);
    if (!(a != 0.0f)) return;

    if (a < 0.0f) {
        // Time domain: pull each side towards the mid signal; at −1 both are the mid.
        const float keep = 1.0f + a;
        for (int i = 0; i < frames; ++i) {
            float& l = interleaved[2 * i];
            float& r = interleaved[2 * i + 1];
            const float m = (l + r) * 0.5f;
            l = (l - m) * keep + m;
            r = (r - m) * keep + m;
        }
        return;
    }

    for (int i = 0; i < frames; ++i) {
        inputLeft_[fill_] = interleaved[2 * i];
        inputRight_[fill_] = interleaved[2 * i + 1];
        if (++fill_ == kN) {
            spectralStep(a);
            std::memmove(inputLeft_.data(), inputLeft_.data() + kHop, (kN - kHop) * sizeof(float));
            std::memmove(inputRight_.data(), inputRight_.data() + kHop,
                         (kN - kHop) * sizeof(float));
            fill_ = kN - kHop;
        }
        if (ready_ > 0) {
            interleaved[2 * i] = ringLeft_[readIndex_];
            interleaved[2 * i + 1] = ringRight_[readIndex_];
            ringLeft_[readIndex_] = 0.0f;
            ringRight_[readIndex_] = 0.0f;
            readIndex_ = (readIndex_ + 1) % kRing;
            --ready_;
        } else {
            interleaved[2 * i] = 0.0f;
            interleaved[2 * i + 1] = 0.0f;
        }
    }
}

namespace {

// The bin rule over interleaved spectra, written branch-free so that it vectorises. Products
// are not fused, so every CPU gives the same output.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void CancelCentre(float* __restrict left, float* __restrict right, int bins, float a) {
    for (int k = 0; k < bins; ++k) {
        const float lr = left[2 * k], li = left[2 * k + 1];
        const float rr = right[2 * k], ri = right[2 * k + 1];
        const float mr = (lr + rr) * 0.5f, mi = (li + ri) * 0.5f;
        const float sr = (lr - rr) * 0.5f, si = (li - ri) * 0.5f;
        const float magM = std::sqrt(mr * mr + mi * mi);
        const float magS = std::sqrt(sr * sr + si * si);
        // Silent bins stay as they are.
        const bool silent = magM + magS < 1e-10f;
        const float r = magM / (magM + magS + 1e-10f);
        // cos(arg L − arg R), with the argument of a zero bin taken as 0. Every quotient is
        // computed and the meaningful one picked, which keeps the loop free of branches.
        const float magL = std::sqrt(lr * lr + li * li);
        const float magR = std::sqrt(rr * rr + ri * ri);
        const float both = (lr * rr + li * ri) / (magL * magR);
        const float onlyL = lr / magL;
        const float onlyR = rr / magR;
        const float cosD =
            magL > 0.0f ? (magR > 0.0f ? both : onlyL) : (magR > 0.0f ? onlyR : 1.0f);
        const float b = std::max(0.0f, 1.0f - ((cosD * 0.5f + 0.5f) * 0.3f + r * 0.7f) * a);
        left[2 * k] = silent ? lr : b * mr + sr;
        left[2 * k + 1] = silent ? li : b * mi + si;
        right[2 * k] = silent ? rr : b * mr - sr;
        right[2 * k + 1] = silent ? ri : b * mi - si;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void Windowed(const float* __restrict in, const float* __restrict window, float* __restrict out,
              int n) {
    for (int i = 0; i < n; ++i) out[i] = in[i] * window[i];
}

// ring[i] += frame[i] × window[i] × scale over n values; the caller splits ring wrap-around.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void OverlapAdd(float* __restrict ring, const float* __restrict frame,
                const float* __restrict window, float scale, int n) {
    for (int i = 0; i < n; ++i) ring[i] += frame[i] * window[i] * scale;
}

}  // namespace

void CenterCancelProcessor::spectralStep(float a) {
    Windowed(inputLeft_.data(), window_.data(), work_.data(), kN);
    fft_->forwardInterleaved(work_.data(), left_.data());
    Windowed(inputRight_.data(), window_.data(), work_.data(), kN);
    fft_->forwardInterleaved(work_.data(), right_.data());

    // Bins 0..N/2; the real inverse transform supplies the conjugate mirror. The imaginary parts
    // of DC and Nyquist stay zero, since the inputs were real.
    CancelCentre(left_.data(), right_.data(), kN / 2 + 1, a);

    const float scale = kOverlapScale / static_cast<float>(kN);
    const int head = std::min(kN, kRing - readIndex_);
    fft_->inverseInterleaved(left_.data(), work_.data());
    OverlapAdd(ringLeft_.data() + readIndex_, work_.data(), window_.data(), scale, head);
    OverlapAdd(ringLeft_.data(), work_.data() + head, window_.data() + head, scale, kN - head);
    fft_->inverseInterleaved(right_.data(), work_.data());
    OverlapAdd(ringRight_.data() + readIndex_, work_.data(), window_.data(), scale, head);
    OverlapAdd(ringRight_.data(), work_.data() + head, window_.data() + head, scale, kN - head);
    ready_ += kHop;
}

}  // namespace corvellum
