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
      leftRe_(SpectrumStride(kN / 2 + 1)),
      leftIm_(SpectrumStride(kN / 2 + 1)),
      rightRe_(SpectrumStride(kN / 2 + 1)),
      rightIm_(SpectrumStride(kN / 2 + 1)) {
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

void CenterCancelProcessor::spectralStep(float a) {
    for (int i = 0; i < kN; ++i) work_[i] = inputLeft_[i] * window_[i];
    fft_->forward(work_.data(), leftRe_.data(), leftIm_.data());
    for (int i = 0; i < kN; ++i) work_[i] = inputRight_[i] * window_[i];
    fft_->forward(work_.data(), rightRe_.data(), rightIm_.data());

    // Bins 0..N/2; the real inverse transform supplies the conjugate mirror.
    for (int k = 0; k <= kN / 2; ++k) {
        const float lr = leftRe_[k], li = leftIm_[k], rr = rightRe_[k], ri = rightIm_[k];
        const float mr = (lr + rr) * 0.5f, mi = (li + ri) * 0.5f;
        const float sr = (lr - rr) * 0.5f, si = (li - ri) * 0.5f;
        const float magM = std::sqrt(mr * mr + mi * mi);
        const float magS = std::sqrt(sr * sr + si * si);
        if (magM + magS < 1e-10f) continue;
        const float r = magM / (magM + magS + 1e-10f);
        // cos(arg L − arg R), with the argument of a zero bin taken as 0.
        const float magL = std::sqrt(lr * lr + li * li);
        const float magR = std::sqrt(rr * rr + ri * ri);
        float cosD;
        if (magL > 0.0f && magR > 0.0f)
            cosD = (lr * rr + li * ri) / (magL * magR);
        else if (magL > 0.0f)
            cosD = lr / magL;
        else if (magR > 0.0f)
            cosD = rr / magR;
        else
            cosD = 1.0f;
        const float b = std::max(0.0f, 1.0f - ((cosD * 0.5f + 0.5f) * 0.3f + r * 0.7f) * a);
        leftRe_[k] = b * mr + sr;
        leftIm_[k] = b * mi + si;
        rightRe_[k] = b * mr - sr;
        rightIm_[k] = b * mi - si;
    }
    // The imaginary parts of DC and Nyquist must be zero for a real signal; they are, since the
    // inputs were real.
    const float scale = kOverlapScale / static_cast<float>(kN);
    fft_->inverse(leftRe_.data(), leftIm_.data(), work_.data());
    for (int j = 0; j < kN; ++j)
        ringLeft_[(readIndex_ + j) % kRing] += work_[j] * window_[j] * scale;
    fft_->inverse(rightRe_.data(), rightIm_.data(), work_.data());
    for (int j = 0; j < kN; ++j)
        ringRight_[(readIndex_ + j) % kRing] += work_[j] * window_[j] * scale;
    ready_ += kHop;
}

}  // namespace corvellum
