// Uniformly partitioned FFT convolution (overlap-save with a frequency-domain delay line): an
// impulse response cut into partitions of B taps, each transformed at size 2B, and the spectra
// of the last P input blocks. One block of B output samples costs one forward transform, P
// spectral multiply-adds and one inverse transform.
#pragma once

#include "audio/dsp_fft.h"

namespace corvellum {

// The transformed partitions of one impulse response.
class PartitionedResponse {
  public:
    PartitionedResponse() = default;
    // Sized for up to `partitions` partitions; all zero.
    PartitionedResponse(int blockSize, int partitions);

    int blockSize() const { return blockSize_; }
    int partitions() const { return partitions_; }
    int stride() const { return stride_; }
    const float* re(int partition) const { return re_.data() + partition * stride_; }
    const float* im(int partition) const { return im_.data() + partition * stride_; }

    // Transforms `length` taps (shorter than the capacity: the rest is zero; longer: cut) after
    // `delay` leading zeros. `scratch` holds 2B floats. Allocation-free.
    void assign(const float* taps, int length, int delay, const RealFft& fft, float* scratch);

  private:
    int blockSize_ = 0;
    int partitions_ = 0;
    int stride_ = 0;
    AlignedBuffer re_, im_;
};

// The input side: the last 2B samples and the spectra of the last P blocks.
class PartitionedInput {
  public:
    PartitionedInput() = default;
    PartitionedInput(int blockSize, int partitions);

    void clear();
    // Takes the next B samples and transforms the 2B-sample window ending with them.
    void push(const float* block, const RealFft& fft);
    // acc (bins values, split) += Σ_j X[newest − j] × H[j] over the response's partitions.
    void accumulate(const PartitionedResponse& response, float gain, float* accRe, float* accIm,
                    float* scratchRe, float* scratchIm) const;

    int blockSize() const { return blockSize_; }

  private:
    int blockSize_ = 0;
    int partitions_ = 0;
    int stride_ = 0;
    int newest_ = 0;
    AlignedBuffer window_;
    AlignedBuffer re_, im_;
};

// The last B samples of the inverse transform of `accRe/accIm` (destroyed), times `scale`.
void FinishBlock(const RealFft& fft, float* accRe, float* accIm, float* scratch, float scale,
                 float* out);

}  // namespace corvellum
