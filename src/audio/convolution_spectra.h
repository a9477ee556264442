// The frequency-domain core of the convolution reverb: a uniformly partitioned, overlap-save
// convolution of both sides of a stereo stream at once. Spectra are stored bin-chunk major
// (for each run of kLanes bins: every partition of every side, real lanes then imaginary lanes)
// so that one block's multiply-accumulate streams through memory once, in SIMD-sized rows, with
// the sums held in registers.
#pragma once

#include "audio/dsp_fft.h"

namespace corvellum {

class StereoPartitionedConvolver {
  public:
    static constexpr int kLanes = 16;

    StereoPartitionedConvolver() = default;
    // `responseSides` is 1 (one response serves both sides) or 2. Allocates; all zero.
    StereoPartitionedConvolver(int blockSize, int partitions, int responseSides);

    int partitions() const { return partitions_; }

    // Transforms `length` taps of one response side (longer than the capacity: cut). Loader side;
    // allocation-free.
    void setResponse(int side, const float* taps, int length, const RealFft& fft);
    // Forgets the input history.
    void clear();
    // Takes B samples of each side and returns B wet samples of each side, times `scale`; the
    // output of block n is the convolution up to input block n (overlap-save).
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 const RealFft& fft, float scale);

  private:
    int blockSize_ = 0;
    int partitions_ = 0;
    int chunks_ = 0;  // bins 0..B−1 in runs of kLanes; the Nyquist bin is kept apart
    int responseSides_ = 0;
    int newest_ = 0;           // slot of the newest input spectrum; older ones follow it
    bool descending_ = false;  // chunk order of the next block (alternates, see process)
    // [chunk][side][partition][kLanes re, kLanes im]
    AlignedBuffer response_, history_;
    // [side][partition]: the Nyquist bin, real on both sides.
    AlignedBuffer responseNyquist_, historyNyquist_;
    AlignedBuffer window_[2];    // the last 2B input samples of each side
    AlignedBuffer spectrum_[2];  // interleaved, 2 × (B + 1)
    AlignedBuffer output_;       // one inverse transform, 2B
    bool pairPending_ = false;   // the next block's sum is in partial_ but for its newest term
    AlignedBuffer partial_;      // [chunk][side][kLanes re, kLanes im]
    float partialNyquist_[2] = {0.0f, 0.0f};
    AlignedBuffer loaderWindow_, loaderSpectrum_;

    // Files one interleaved spectrum as partition or slot `slot` of `side`.
    void store(const float* spectrum, float* rows, float* nyquist, int sides, int side, int slot);
};

}  // namespace corvellum
