// First-in first-out queue of interleaved float samples between a stretcher and the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvellum {

class SampleQueue {
  public:
    size_t size() const { return data_.size() - head_; }
    bool empty() const { return size() == 0; }
    void clear() {
        data_.clear();
        head_ = 0;
    }
    void append(const float* samples, size_t count) {
        // Reclaim the consumed front before it outgrows what is still queued.
        if (head_ > 0 && head_ >= data_.size() / 2) {
            data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        data_.insert(data_.end(), samples, samples + count);
    }
    // Moves up to count samples out; returns how many.
    size_t take(float* out, size_t count) {
        const size_t n = std::min(count, size());
        std::copy_n(data_.data() + head_, n, out);
        head_ += n;
        if (head_ == data_.size()) clear();
        return n;
    }

    // Fills out from the queue, calling refill whenever it runs dry, until count samples are
    // written or refill brings nothing more. Returns how many were written.
    template <typename Refill>
    size_t fill(float* out, size_t count, Refill&& refill) {
        size_t written = 0;
        while (written < count) {
            if (!empty()) {
                written += take(out + written, count - written);
                continue;
            }
            if (!refill() && empty()) break;
        }
        return written;
    }

  private:
    std::vector<float> data_;
    size_t head_ = 0;
};

}  // namespace corvellum
