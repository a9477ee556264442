/*
 * Wraps FFTW for the convolution code: AlignedBuffer owns zero-filled float storage from FFTW's
 * aligned allocator, and RealFft makes four plans for one real transform size (split and
 * interleaved spectra, forward and inverse) that are later run on the caller's buffers. Plans are
 * made and destroyed under one process-wide lock, while running them takes no lock.
 * MultiplyAccumulate adds complex products bin by bin over split arrays.
 */
#include "audio/dsp_fft.h"

#include <fftw3.h>

#include <mutex>
#include <new>
#include <utility>

namespace corvellum {

namespace {
// FFTW's planner is not thread-safe; every plan is made and destroyed under this lock.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

AlignedBuffer::AlignedBuffer(std::size_t count) {
    // A count of zero leaves data_ null and size_ 0, so clear and the destructor do nothing.
    if (count == 0) return;
    data_ = fftwf_alloc_real(count);
    // Allocation failure becomes an exception rather than an empty buffer.
    if (data_ == nullptr) throw std::bad_alloc();
    size_ = count;
    clear();
}

AlignedBuffer::~AlignedBuffer() {
    if (data_ != nullptr) fftwf_free(data_);
}

// The moved-from buffer is left empty, so its destructor frees nothing.
AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept {
    // Without this check a self-move would free the storage it is about to keep.
    if (this != &other) {
        if (data_ != nullptr) fftwf_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void AlignedBuffer::clear() {
    for (std::size_t i = 0; i < size_; ++i) data_[i] = 0.0f;
}

RealFft::RealFft(int size) : size_(size) {
    // A real transform of N samples has N/2 + 1 bins: for 2048, that is 1025.
    const int bins = size / 2 + 1;
    AlignedBuffer in(static_cast<std::size_t>(size));
    AlignedBuffer re(static_cast<std::size_t>(bins));
    AlignedBuffer im(static_cast<std::size_t>(bins));
    fftwf_iodim dim{size, 1, 1};
    // With FFTW_ESTIMATE the planner runs no transforms, so these scratch buffers only give it
    // sizes and alignment. Buffers later passed to the plans should share that alignment, which
    // FFTW's new-array execute calls require.
    std::lock_guard<std::mutex> lock(PlannerMutex());
    forward_ = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, in.data(), re.data(), im.data(),
                                             FFTW_ESTIMATE);
    inverse_ = fftwf_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re.data(), im.data(), in.data(),
                                             FFTW_ESTIMATE);
    // Interleaved layout: 2 × bins floats, real then imaginary for each bin, the last pair being
    // the Nyquist bin.
    AlignedBuffer spectrum(static_cast<std::size_t>(2 * bins));
    auto* complex = reinterpret_cast<fftwf_complex*>(spectrum.data());
    forwardInterleaved_ = fftwf_plan_dft_r2c_1d(size, in.data(), complex, FFTW_ESTIMATE);
    inverseInterleaved_ = fftwf_plan_dft_c2r_1d(size, complex, in.data(), FFTW_ESTIMATE);
}

RealFft::~RealFft() {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    if (forward_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
    if (inverse_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
    if (forwardInterleaved_ != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(forwardInterleaved_));
    if (inverseInterleaved_ != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(inverseInterleaved_));
}

void RealFft::forward(const float* in, float* re, float* im) const {
    // The cast only matches FFTW's signature; an out-of-place real-to-complex transform leaves its
    // input intact.
    fftwf_execute_split_dft_r2c(static_cast<fftwf_plan>(forward_), const_cast<float*>(in), re, im);
}

void RealFft::inverse(float* re, float* im, float* out) const {
    fftwf_execute_split_dft_c2r(static_cast<fftwf_plan>(inverse_), re, im, out);
}

void RealFft::forwardInterleaved(const float* in, float* spectrum) const {
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardInterleaved_), const_cast<float*>(in),
                          reinterpret_cast<fftwf_complex*>(spectrum));
}

// FFTW's complex-to-real transforms may overwrite their input, so the spectrum is not const.
void RealFft::inverseInterleaved(float* spectrum, float* out) const {
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverseInterleaved_),
                          reinterpret_cast<fftwf_complex*>(spectrum), out);
}

// The inner loop of every partitioned convolution; built for AVX2/FMA where the CPU has them.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v3", "default"), optimize("O3")))
#endif
void
MultiplyAccumulate(const float* __restrict aRe, const float* __restrict aIm,
                   const float* __restrict bRe, const float* __restrict bIm,
                   float* __restrict accRe, float* __restrict accIm, int n) {
    // Each bin adds a × b to acc; __restrict means no array may overlap another.
    for (int i = 0; i < n; ++i) {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

}  // namespace corvellum
