// Single-producer single-consumer ring of interleaved float frames. The update thread writes,
// the device callback reads; neither ever blocks. Indexes count frames since creation so that a
// position can be tied to a ring index.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvellum::engine {

class FrameRing {
  public:
    FrameRing(int channels, std::size_t capacityFrames)
        : channels_(channels), capacity_(capacityFrames), data_(capacityFrames * channels) {}

    int channels() const { return channels_; }
    std::size_t capacity() const { return capacity_; }
    std::uint64_t readIndex() const { return read_.load(std::memory_order_acquire); }
    std::uint64_t writeIndex() const { return write_.load(std::memory_order_acquire); }
    std::size_t size() const { return static_cast<std::size_t>(writeIndex() - readIndex()); }
    std::size_t space() const { return capacity_ - size(); }

    // Producer side. Returns the frames stored (less than asked when full).
    std::size_t write(const float* frames, std::size_t count) {
        const std::uint64_t w = write_.load(std::memory_order_relaxed);
        count = std::min(count, capacity_ - static_cast<std::size_t>(w - readIndex()));
        std::size_t done = 0;
        while (done < count) {
            const std::size_t at = static_cast<std::size_t>((w + done) % capacity_);
            const std::size_t n = std::min(count - done, capacity_ - at);
            std::memcpy(&data_[at * channels_], frames + done * channels_,
                        n * channels_ * sizeof(float));
            done += n;
        }
        write_.store(w + count, std::memory_order_release);
        return count;
    }

    // Consumer side: adds up to `count` frames into `out`, frame i times
    // `from + step * min(i + 1, rampFrames)` (a linear ramp, then steady). Returns frames taken;
    // the last of them is copied to `lastTaken` when given, before the producer may reuse it.
    std::size_t mixInto(float* out, std::size_t count, float from, float step,
                        std::size_t rampFrames, float* lastTaken = nullptr) {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        count = std::min(count, static_cast<std::size_t>(writeIndex() - r));
        std::size_t done = 0;
        while (done < count) {
            const std::size_t at = static_cast<std::size_t>((r + done) % capacity_);
            const std::size_t n = std::min(count - done, capacity_ - at);
            const float* src = &data_[at * channels_];
            float* dst = out + done * channels_;
            for (std::size_t f = 0; f < n; ++f) {
                const float gain = from + step * float(std::min(done + f + 1, rampFrames));
                for (int c = 0; c < channels_; ++c)
                    dst[f * channels_ + c] += src[f * channels_ + c] * gain;
            }
            done += n;
        }
        if (lastTaken && count > 0) {
            const std::size_t at = static_cast<std::size_t>((r + count - 1) % capacity_);
            std::memcpy(lastTaken, &data_[at * channels_], channels_ * sizeof(float));
        }
        read_.store(r + count, std::memory_order_release);
        return count;
    }

    std::size_t mixInto(float* out, std::size_t count, float gain) {
        return mixInto(out, count, gain, 0.0f, 0);
    }

    // Consumer side: copies up to `count` frames from the front without taking them.
    std::size_t peek(float* out, std::size_t count) const {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        count = std::min(count, static_cast<std::size_t>(writeIndex() - r));
        for (std::size_t done = 0; done < count;) {
            const std::size_t at = static_cast<std::size_t>((r + done) % capacity_);
            const std::size_t n = std::min(count - done, capacity_ - at);
            std::memcpy(out + done * channels_, &data_[at * channels_],
                        n * channels_ * sizeof(float));
            done += n;
        }
        return count;
    }

    // Drops everything buffered. Only while the consumer is excluded (the mixer's
    // betweenPeriods()).
    void dropAll() { read_.store(writeIndex(), std::memory_order_release); }

  private:
    int channels_;
    std::size_t capacity_;
    std::vector<float> data_;
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> write_{0};
};

}  // namespace corvellum::engine
