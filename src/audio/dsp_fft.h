// Real-input FFT of a fixed power-of-two size over FFTW, with the spectrum in split form (real
// and imaginary parts in separate arrays) so that spectral products vectorise. Plans are made
// once, off the audio thread; transforms are safe to run from any thread.
#pragma once

#include <cstddef>

namespace corvellum {

// A zero-filled float array aligned for SIMD transforms; its size is fixed at construction.
class AlignedBuffer {
  public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t count);
    ~AlignedBuffer();
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    float* data() { return data_; }
    const float* data() const { return data_; }
    float& operator[](std::size_t i) { return data_[i]; }
    float operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();  // every value back to 0

  private:
    float* data_ = nullptr;
    std::size_t size_ = 0;
};

// Spectra are stored with this many floats per row so that every row stays SIMD-aligned.
inline int SpectrumStride(int bins) {
    return (bins + 15) & ~15;
}

class RealFft {
  public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    bool valid() const {
        return forward_ != nullptr && inverse_ != nullptr && forwardInterleaved_ != nullptr &&
               inverseInterleaved_ != nullptr;
    }
    int size() const { return size_; }
    int bins() const { return size_ / 2 + 1; }

    // Unscaled forward transform of `size` samples into `bins` values. Arrays must be aligned
    // (AlignedBuffer, rows at a SpectrumStride offset).
    void forward(const float* in, float* re, float* im) const;
    // Unscaled inverse: the result is `size` times the signal. Overwrites re and im.
    void inverse(float* re, float* im, float* out) const;

    // The same transforms with the spectrum interleaved (re, im pairs, 2 × bins floats). FFTW's
    // vector code paths serve this layout; its split layout goes through a slower generic copy.
    void forwardInterleaved(const float* in, float* spectrum) const;
    // Overwrites `spectrum`.
    void inverseInterleaved(float* spectrum, float* out) const;

  private:
    int size_;
    void* forward_ = nullptr;
    void* inverse_ = nullptr;
    void* forwardInterleaved_ = nullptr;
    void* inverseInterleaved_ = nullptr;
};

// acc += a × b over n complex values in split form.
void MultiplyAccumulate(const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                        float* accRe, float* accIm, int n);

}  // namespace corvellum
