#include "engine/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvellum::engine {

bool Mixer::add(Voice* voice) {
    for (auto& slot : slots_) {
        Voice* expected = nullptr;
        if (slot.compare_exchange_strong(expected, voice)) return true;
    }
    return false;
}

void Mixer::remove(Voice* voice) {
    for (auto& slot : slots_) {
        Voice* expected = voice;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A reader that loaded the slot before it was cleared may still hold the pointer; every
    // reader holds one of these locks while it does, and one that starts now finds the slot empty.
    { std::lock_guard render(renderMutex_); }
    { std::lock_guard readers(readersMutex_); }
}

void Mixer::render(float* out, int frames, bool paced) {
    std::lock_guard render(renderMutex_);
    std::memset(out, 0, sizeof(float) * std::size_t(frames) * kMixChannels);
    for (auto& slot : slots_) {
        Voice* v = slot.load();
        if (!v || !v->active.load(std::memory_order_acquire)) continue;
        const std::size_t got = mixVoice(v, out, std::size_t(frames), paced);
        if (got < std::size_t(frames)) v->starved.store(true, std::memory_order_release);
    }
    const std::size_t n = std::min(tailFrames_, std::size_t(frames));
    for (std::size_t i = 0; i < n * kMixChannels; ++i) out[i] += tail_[i];
    std::copy(tail_.begin() + std::ptrdiff_t(n * kMixChannels),
              tail_.begin() + std::ptrdiff_t(tailFrames_ * kMixChannels), tail_.begin());
    std::fill(tail_.begin() + std::ptrdiff_t((tailFrames_ - n) * kMixChannels),
              tail_.begin() + std::ptrdiff_t(tailFrames_ * kMixChannels), 0.0f);
    tailFrames_ -= n;
    limit(out, frames);
}

// The voice's frames at its gain, ramped to each new gain. A source that is about to run dry
// (not at its end) fades out so that silence falls on the last frame there is; the voice then
// waits for a period and a ramp's worth of frames and fades back in. Returns the frames taken
// from the ring.
std::size_t Mixer::mixVoice(Voice* v, float* out, std::size_t frames, bool paced) {
    const float target = std::clamp(v->gain.load(), 0.0f, kMaxStreamGain);
    if (v->applied < 0.0f) v->applied = v->rampTarget = target;
    const bool ending = v->ending.load();
    const std::size_t available = v->ring.size();
    const bool short_ = paced && !ending && available < frames + kGainRampFrames;
    if (v->dry) {
        if (short_) return 0;
        v->dry = false;  // applied and rampTarget are 0: the ramp below fades in
    }
    std::size_t done = 0;
    const auto steady = [&](std::size_t count) {
        if (target != v->rampTarget) {
            // A new ramp from wherever the last one got to; it spans periods if they are short.
            v->rampTarget = target;
            v->rampStep = (target - v->applied) / float(kGainRampFrames);
            v->rampLeft = kGainRampFrames;
        }
        const std::size_t got = v->ring.mixInto(out + done * kMixChannels, count, v->applied,
                                                v->rampStep, v->rampLeft, v->held.data());
        const std::size_t ramped = std::min(got, v->rampLeft);
        v->rampLeft -= ramped;
        v->applied = v->rampLeft == 0 ? target : v->applied + v->rampStep * float(ramped);
        done += got;
    };
    if (!v->drying && short_) {
        // The fade always takes a whole ramp: when the ring holds less, its last frame is held
        // for the rest, since a steeper fade is a click.
        steady(available - std::min(available, kGainRampFrames));
        v->drying = true;
        v->rampStep = -v->applied / float(kGainRampFrames);
        v->rampLeft = kGainRampFrames;
    }
    if (!v->drying) {
        steady(frames);
        return done;
    }
    const std::size_t want = std::min(frames - done, v->rampLeft);
    const std::size_t got = v->ring.mixInto(out + done * kMixChannels, want, v->applied,
                                            v->rampStep, v->rampLeft, v->held.data());
    v->rampLeft -= got;
    v->applied += v->rampStep * float(got);
    for (std::size_t i = got; i < want; ++i) {
        v->applied += v->rampStep;
        for (int c = 0; c < kMixChannels; ++c)
            out[(done + i) * kMixChannels + c] += v->held[c] * v->applied;
    }
    v->rampLeft -= want - got;
    done += got;
    if (v->rampLeft == 0) {
        v->drying = false;
        v->dry = true;
        v->applied = v->rampTarget = 0.0f;
    }
    return done;
}

// Instant attack, so no sample passes the ceiling; a soft knee above the threshold, so a peak
// is rounded off rather than cut; a release of about 50 ms back to unity.
void Mixer::limit(float* out, int frames) {
    constexpr float kRelease = 0.00045f;
    // A hair under the ceiling, so that rounding never lands a sample on or above it.
    constexpr float kRoom = (kLimiterCeiling - kLimiterThreshold) * 0.999f;
    float g = limiterGain_;
    if (g == 1.0f) {
        // Most periods are under the threshold with the limiter at rest, and then nothing
        // changes; the comparison is false for NaN and infinity, so those take the full path.
        const std::size_t n = std::size_t(frames) * kMixChannels;
        bool quiet = true;
        for (std::size_t i = 0; i < n; ++i) quiet &= std::fabs(out[i]) <= kLimiterThreshold;
        if (quiet) return;
    }
    for (int i = 0; i < frames; ++i) {
        float* f = out + std::size_t(i) * kMixChannels;
        float peak = 0.0f;
        for (int c = 0; c < kMixChannels; ++c) {
            // A decoder's or an effect's NaN or infinity is silence here, never a full-scale
            // burst.
            if (!std::isfinite(f[c])) f[c] = 0.0f;
            peak = std::max(peak, std::fabs(f[c]));
        }
        float wanted = 1.0f;
        if (peak > kLimiterThreshold) {
            const float over = peak - kLimiterThreshold;
            wanted = (kLimiterThreshold + kRoom * std::tanh(over / kRoom)) / peak;
        }
        if (wanted < g) {
            g = wanted;
        } else if (g < 1.0f) {
            g = std::min(wanted, g + (1.0f - g) * kRelease);
            if (wanted >= 1.0f && g > 0.9999f) g = 1.0f;  // back to bit-exact
        }
        if (g < 1.0f) {
            for (int c = 0; c < kMixChannels; ++c) f[c] *= g;
        }
    }
    limiterGain_ = g;
}

void Mixer::resetOutputState() {
    std::lock_guard lock(renderMutex_);
    limiterGain_ = 1.0f;
    tail_.fill(0.0f);
    tailFrames_ = 0;
}

void Mixer::fadeOutVoice(Voice* voice) {
    const bool active = voice->active.load();
    if (!active && voice->applied < 0.0f) return;  // never heard: nothing to fade
    if (active && voice->applied != 0.0f) {
        // A whole ramp, whatever the ring holds: past its frames, the last one is held.
        std::array<float, kGainRampFrames * kMixChannels> frames{};
        const std::size_t n = voice->ring.peek(frames.data(), kGainRampFrames);
        const float* last = n > 0 ? &frames[(n - 1) * kMixChannels] : voice->held.data();
        const float from = voice->applied < 0.0f
                               ? std::clamp(voice->gain.load(), 0.0f, kMaxStreamGain)
                               : voice->applied;
        for (std::size_t i = 0; i < kGainRampFrames; ++i) {
            const float* frame = i < n ? &frames[i * kMixChannels] : last;
            const float g = from * (1.0f - float(i + 1) / float(kGainRampFrames));
            for (int c = 0; c < kMixChannels; ++c) tail_[i * kMixChannels + c] += frame[c] * g;
        }
        tailFrames_ = kGainRampFrames;
    }
    voice->applied = 0.0f;
    voice->rampTarget = 0.0f;
    voice->rampLeft = 0;
    voice->drying = voice->dry = false;
}

// Readers of the slots other than the callback hold readersMutex_, so that remove() waits for
// them before the voice is freed.
std::size_t Mixer::availableFrames() const {
    std::lock_guard readers(readersMutex_);
    std::size_t least = std::numeric_limits<std::size_t>::max();
    bool any = false;
    for (auto& slot : slots_) {
        Voice* v = slot.load();
        if (!v || !v->active.load()) continue;
        any = true;
        least = std::min(least, v->ring.size());
    }
    return any ? least : 0;
}

bool Mixer::anyActive() const {
    std::lock_guard readers(readersMutex_);
    for (auto& slot : slots_) {
        Voice* v = slot.load();
        if (v && v->active.load()) return true;
    }
    return false;
}

Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

}  // namespace corvellum::engine
