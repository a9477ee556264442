/*
 * Holds the spectra for uniformly partitioned overlap-save convolution. PartitionedResponse
 * transforms each B-tap slice of an impulse response, zero-padded to 2B; PartitionedInput keeps a
 * sliding 2B-sample window and a ring of the last P input spectra. accumulate() multiplies the
 * newest input spectrum by partition 0, the one before by partition 1 and so on, and FinishBlock
 * turns the summed spectrum back into B output samples. Each block needs push(), then accumulate()
 * per response, then FinishBlock.
 */
#include "audio/convolution_partitions.h"

#include <algorithm>
#include <cstring>

namespace corvellum {

// Each partition's spectrum occupies stride_ floats, as SpectrumStride gives for B + 1 bins.
PartitionedResponse::PartitionedResponse(int blockSize, int partitions)
    : blockSize_(blockSize),
      partitions_(partitions),
      stride_(SpectrumStride(blockSize + 1)),
      re_(static_cast<std::size_t>(partitions) * SpectrumStride(blockSize + 1)),
      im_(static_cast<std::size_t>(partitions) * SpectrumStride(blockSize + 1)) {}

void PartitionedResponse::assign(const float* taps, int length, int delay, const RealFft& fft,
                                 float* scratch) {
    const int b = blockSize_;
    for (int t = 0; t < partitions_; ++t) {
        // The second half of scratch stays zero; that padding keeps the circular product equal to
        // a linear one.
        std::fill(scratch, scratch + 2 * b, 0.0f);
        for (int i = 0; i < b; ++i) {
            // Example: B = 512 and delay 100 put tap 0 at slot 100 of partition 0; taps outside
            // 0..length − 1 stay zero, which also cuts a response longer than the capacity.
            const int tap = t * b + i - delay;
            if (tap >= 0 && tap < length) scratch[i] = taps[tap];
        }
        fft.forward(scratch, re_.data() + t * stride_, im_.data() + t * stride_);
    }
}

PartitionedInput::PartitionedInput(int blockSize, int partitions)
    : blockSize_(blockSize),
      partitions_(partitions),
      stride_(SpectrumStride(blockSize + 1)),
      window_(static_cast<std::size_t>(2 * blockSize)),
      re_(static_cast<std::size_t>(partitions) * SpectrumStride(blockSize + 1)),
      im_(static_cast<std::size_t>(partitions) * SpectrumStride(blockSize + 1)) {}

void PartitionedInput::clear() {
    window_.clear();
    re_.clear();
    im_.clear();
    newest_ = 0;
}

void PartitionedInput::push(const float* block, const RealFft& fft) {
    const int b = blockSize_;
    // The previous newest block slides into the older half and the new block fills the newer half.
    std::memmove(window_.data(), window_.data() + b, b * sizeof(float));
    std::memcpy(window_.data() + b, block, b * sizeof(float));
    // The ring index advances and the oldest spectrum is overwritten; with P = 4 it goes 3 → 0.
    newest_ = (newest_ + 1) % partitions_;
    fft.forward(window_.data(), re_.data() + newest_ * stride_, im_.data() + newest_ * stride_);
}

void PartitionedInput::accumulate(const PartitionedResponse& response, float gain, float* accRe,
                                  float* accIm, float* scratchRe, float* scratchIm) const {
    const int bins = blockSize_ + 1;
    // Only as many partitions as both sides hold take part.
    const int used = std::min(partitions_, response.partitions());
    // At unity gain the products go straight into acc; otherwise they sum into scratch and are
    // scaled once per bin rather than once per partition.
    if (gain == 1.0f) {
        for (int j = 0; j < used; ++j) {
            // Slot of the input j blocks back: with P = 4 and newest_ = 1, j = 2 reads slot 3.
            const int slot = (newest_ - j + partitions_) % partitions_;
            MultiplyAccumulate(re_.data() + slot * stride_, im_.data() + slot * stride_,
                               response.re(j), response.im(j), accRe, accIm, bins);
        }
        return;
    }
    std::fill(scratchRe, scratchRe + bins, 0.0f);
    std::fill(scratchIm, scratchIm + bins, 0.0f);
    for (int j = 0; j < used; ++j) {
        const int slot = (newest_ - j + partitions_) % partitions_;
        MultiplyAccumulate(re_.data() + slot * stride_, im_.data() + slot * stride_, response.re(j),
                           response.im(j), scratchRe, scratchIm, bins);
    }
    for (int k = 0; k < bins; ++k) {
        accRe[k] += gain * scratchRe[k];
        accIm[k] += gain * scratchIm[k];
    }
}

void FinishBlock(const RealFft& fft, float* accRe, float* accIm, float* scratch, float scale,
                 float* out) {
    const int b = fft.size() / 2;
    fft.inverse(accRe, accIm, scratch);
    // Overlap-save: the first half holds circular wrap-around, the second the valid output.
    for (int i = 0; i < b; ++i) out[i] = scratch[b + i] * scale;
}

}  // namespace corvellum
