#include "audio/convolution_spectra.h"

#include <algorithm>
#include <cstring>

namespace corvellum {

namespace {

constexpr int kLanes = StereoPartitionedConvolver::kLanes;
constexpr int kRow = 2 * kLanes;  // one partition of one chunk: real lanes, imaginary lanes

using Vec = float __attribute__((vector_size(32)));
static_assert(kLanes == 2 * sizeof(Vec) / sizeof(float));

// By reference: a function returning an AVX-sized vector would change ABI between the clones.
inline void Load(Vec& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}

struct Sums {
    Vec re0{}, re1{}, im0{}, im1{};

    // += x × h for one row.
    void add(const float* x, const float* h) {
        Vec xr0, xr1, xi0, xi1, hr0, hr1, hi0, hi1;
        Load(xr0, x), Load(xr1, x + 8), Load(xi0, x + 16), Load(xi1, x + 24);
        Load(hr0, h), Load(hr1, h + 8), Load(hi0, h + 16), Load(hi1, h + 24);
        re0 += xr0 * hr0 - xi0 * hi0;
        re1 += xr1 * hr1 - xi1 * hi1;
        im0 += xr0 * hi0 + xi0 * hr0;
        im1 += xr1 * hi1 + xi1 * hr1;
    }
    void add(const float* sums) {
        Vec r0, r1, i0, i1;
        Load(r0, sums), Load(r1, sums + 8), Load(i0, sums + 16), Load(i1, sums + 24);
        re0 += r0, re1 += r1, im0 += i0, im1 += i1;
    }
    // As one row (real lanes, imaginary lanes).
    void storeRow(float* row) const {
        std::memcpy(row, &re0, sizeof re0);
        std::memcpy(row + 8, &re1, sizeof re1);
        std::memcpy(row + 16, &im0, sizeof im0);
        std::memcpy(row + 24, &im1, sizeof im1);
    }
    // As kLanes interleaved bins.
    void storeBins(float* out) const {
        for (int k = 0; k < 8; ++k) {
            out[2 * k] = re0[k];
            out[2 * k + 1] = im0[k];
            out[16 + 2 * k] = re1[k];
            out[16 + 2 * k + 1] = im1[k];
        }
    }
};

// One chunk of one side over the whole history. The newest input spectrum X[n] sits at slot
// `newest` and older ones follow it (wrapping), so X[n − i] pairs with response partition i.
// Each history row also meets partition i + 1 on its way through registers: that gives
// Σ_{j ≥ 1} X[n + 1 − j] × H[j], all of the next block's sum but its newest term, for free.
// Writes this block's kLanes bins interleaved to `out` and the next block's partial sum to `next`.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void AccumulateChunk(const float* history, const float* response, int partitions, int newest,
                     float* out, float* next) {
    Sums now, later;
    const float* end = history + partitions * kRow;
    const float* x = history + newest * kRow;
    const float* h = response;
    for (int i = 0; i + 1 < partitions; ++i, h += kRow) {
        now.add(x, h);
        later.add(x, h + kRow);
        x += kRow;
        if (x == end) x = history;
    }
    now.add(x, h);
    now.storeBins(out);
    later.storeRow(next);
}

// The second block of a pair: the newest row times partition 0, plus the partial sum.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void FinishChunk(const float* newestRow, const float* response, const float* partial, float* out) {
    Sums now;
    now.add(newestRow, response);
    now.add(partial);
    now.storeBins(out);
}

}  // namespace

StereoPartitionedConvolver::StereoPartitionedConvolver(int blockSize, int partitions,
                                                       int responseSides)
    : blockSize_(blockSize),
      partitions_(partitions),
      chunks_(blockSize / kLanes),
      responseSides_(responseSides),
      response_(static_cast<std::size_t>(chunks_) * responseSides * partitions * kRow),
      history_(static_cast<std::size_t>(chunks_) * 2 * partitions * kRow),
      responseNyquist_(static_cast<std::size_t>(responseSides) * partitions),
      historyNyquist_(static_cast<std::size_t>(2) * partitions),
      window_{AlignedBuffer(2 * blockSize), AlignedBuffer(2 * blockSize)},
      spectrum_{AlignedBuffer(2 * blockSize + 2), AlignedBuffer(2 * blockSize + 2)},
      output_(2 * blockSize),
      partial_(static_cast<std::size_t>(chunks_) * 2 * kRow),
      loaderWindow_(2 * blockSize),
      loaderSpectrum_(2 * blockSize + 2) {}

void StereoPartitionedConvolver::store(const float* spectrum, float* rows, float* nyquist,
                                       int sides, int side, int slot) {
    const int p = partitions_;
    for (int c = 0; c < chunks_; ++c) {
        float* row = rows + ((c * sides + side) * p + slot) * kRow;
        const float* bins = spectrum + 2 * c * kLanes;
        for (int k = 0; k < kLanes; ++k) {
            row[k] = bins[2 * k];
            row[kLanes + k] = bins[2 * k + 1];
        }
    }
    nyquist[side * p + slot] = spectrum[2 * blockSize_];
}

void StereoPartitionedConvolver::setResponse(int side, const float* taps, int length,
                                             const RealFft& fft) {
    const int b = blockSize_;
    for (int t = 0; t < partitions_; ++t) {
        float* window = loaderWindow_.data();
        std::fill(window, window + 2 * b, 0.0f);
        const int from = t * b;
        const int count = std::clamp(length - from, 0, b);
        std::copy(taps + from, taps + from + count, window);
        fft.forwardInterleaved(window, loaderSpectrum_.data());
        store(loaderSpectrum_.data(), response_.data(), responseNyquist_.data(), responseSides_,
              side, t);
    }
}

void StereoPartitionedConvolver::clear() {
    history_.clear();
    historyNyquist_.clear();
    window_[0].clear();
    window_[1].clear();
    newest_ = 0;
    pairPending_ = false;
}

void StereoPartitionedConvolver::process(const float* inLeft, const float* inRight, float* outLeft,
                                         float* outRight, const RealFft& fft, float scale) {
    const int b = blockSize_;
    const int p = partitions_;
    newest_ = (newest_ + p - 1) % p;
    const float* in[2] = {inLeft, inRight};
    for (int s = 0; s < 2; ++s) {
        float* window = window_[s].data();
        std::memmove(window, window + b, b * sizeof(float));
        std::memcpy(window + b, in[s], b * sizeof(float));
        fft.forwardInterleaved(window, spectrum_[s].data());
        store(spectrum_[s].data(), history_.data(), historyNyquist_.data(), 2, s, newest_);
    }

    // Every other block streams the whole history once and computes this block's sum together
    // with most of the next one's; the block after only adds its newest term. That halves the
    // memory traffic, which bounds this loop once the spectra outgrow the cache.
    const bool full = !pairPending_;
    pairPending_ = !pairPending_;
    if (full) {
        // Alternate passes walk the chunks in opposite orders, so each starts on the data the
        // previous one touched last, which is still in cache when the whole set is not.
        for (int n = 0; n < chunks_; ++n) {
            const int c = descending_ ? chunks_ - 1 - n : n;
            for (int s = 0; s < 2; ++s) {
                const int r = responseSides_ == 2 ? s : 0;
                AccumulateChunk(history_.data() + (c * 2 + s) * p * kRow,
                                response_.data() + (c * responseSides_ + r) * p * kRow, p, newest_,
                                spectrum_[s].data() + 2 * c * kLanes,
                                partial_.data() + (c * 2 + s) * kRow);
            }
        }
        descending_ = !descending_;
    } else {
        for (int c = 0; c < chunks_; ++c) {
            for (int s = 0; s < 2; ++s) {
                const int r = responseSides_ == 2 ? s : 0;
                FinishChunk(history_.data() + ((c * 2 + s) * p + newest_) * kRow,
                            response_.data() + (c * responseSides_ + r) * p * kRow,
                            partial_.data() + (c * 2 + s) * kRow,
                            spectrum_[s].data() + 2 * c * kLanes);
            }
        }
    }

    float* out[2] = {outLeft, outRight};
    for (int s = 0; s < 2; ++s) {
        const int r = responseSides_ == 2 ? s : 0;
        const float* x = historyNyquist_.data() + s * p;
        const float* h = responseNyquist_.data() + r * p;
        float acc;
        if (full) {
            float later = 0.0f;
            acc = 0.0f;
            for (int j = 0; j < p; ++j) {
                const float v = x[(newest_ + j) % p];
                acc += v * h[j];
                if (j + 1 < p) later += v * h[j + 1];
            }
            partialNyquist_[s] = later;
        } else {
            acc = x[newest_] * h[0] + partialNyquist_[s];
        }
        float* spectrum = spectrum_[s].data();
        spectrum[2 * b] = acc;
        spectrum[2 * b + 1] = 0.0f;
        fft.inverseInterleaved(spectrum, output_.data());
        // Overlap-save: the first half holds circular wrap-around, the second the valid output.
        for (int i = 0; i < b; ++i) out[s][i] = output_[b + i] * scale;
    }
}

}  // namespace corvellum
