/*
 * Runs a feedback echo over interleaved blocks. set() and settings() pass the parameters through
 * relaxed atomics, so another thread can change them while process() runs; process() reads each
 * one once per block. prepare() builds one circular delay line, interleaved like the stream, long
 * enough for kMaxDelaySeconds plus one frame. process() calls prepare() again whenever EffectBlock
 * reports a new rate or channel count, which empties the line. Each frame reads the frame `delay`
 * positions behind the write position, stores the input plus fed-back delayed sound, and outputs
 * the dry/wet mix.
 */
#include "audio/echo_effect.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_util.h"
#include "audio/effect_block.h"

namespace corvellum {

void EchoEffect::set(const Settings& s) {
    dry_.store(s.dryMix, std::memory_order_relaxed);
    wet_.store(s.wetMix, std::memory_order_relaxed);
    feedback_.store(s.feedback, std::memory_order_relaxed);
    delay_.store(s.delaySeconds, std::memory_order_relaxed);
    stereo_.store(s.stereo, std::memory_order_relaxed);
}

EchoEffect::Settings EchoEffect::settings() const {
    Settings s;
    s.dryMix = dry_.load(std::memory_order_relaxed);
    s.wetMix = wet_.load(std::memory_order_relaxed);
    s.feedback = feedback_.load(std::memory_order_relaxed);
    s.delaySeconds = delay_.load(std::memory_order_relaxed);
    s.stereo = stereo_.load(std::memory_order_relaxed);
    return s;
}

void EchoEffect::prepare(int sampleRate, int channels) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    // At 48000 Hz this gives ceil(2.0 × 48000) + 1 = 96001 frames. The extra frame lets the delay
    // reach the full maximum, because process() clamps the delay to length_ - 1.
    length_ = static_cast<int>(std::ceil(kMaxDelaySeconds * sampleRate)) + 1;
    lines_.assign(static_cast<std::size_t>(length_) * channels, 0.0f);
    writePos_ = 0;
}

void EchoEffect::process(float* interleaved, int frames, int channels, int sampleRate) {
    const EffectBlock block(interleaved, frames, channels, sampleRate);
    if (!block.usable()) return;
    // adoptFormat has already copied the new rate and channel count into sampleRate_ and
    // channels_. prepare() then zeroes the line and resets writePos_, so echoes from the old
    // format are dropped.
    if (block.adoptFormat(sampleRate_, channels_)) prepare(sampleRate, channels);

    const float dry = dry_.load(std::memory_order_relaxed);
    const float wet = wet_.load(std::memory_order_relaxed);
    // Feedback of 1 or more would grow without bound.
    const float feedback = std::clamp(feedback_.load(std::memory_order_relaxed), -0.999f, 0.999f);
    float seconds = delay_.load(std::memory_order_relaxed);
    if (!std::isfinite(seconds)) seconds = 0.3f;
    // At 44100 Hz, 0.3 s rounds to 13230 frames. The lower bound of 1 keeps the read slot apart
    // from the slot written in the same frame, and the upper bound keeps the delay inside the
    // line.
    const int delay =
        std::clamp(static_cast<int>(std::lround(seconds * sampleRate)), 1, length_ - 1);
    const bool cross = stereo_.load(std::memory_order_relaxed) && channels >= 2;

    float* line = lines_.data();
    int pos = writePos_;
    for (int i = 0; i < frames; ++i) {
        int readPos = pos - delay;
        // Since delay is at most length_ - 1 and pos is below length_, readPos is never below
        // -(length_ - 1), so one wrap is enough.
        if (readPos < 0) readPos += length_;
        float* in = interleaved + static_cast<std::size_t>(i) * channels;
        const float* delayed = line + static_cast<std::size_t>(readPos) * channels;
        float* store = line + static_cast<std::size_t>(pos) * channels;
        for (int ch = 0; ch < channels; ++ch) {
            // The partner of an even channel is the next one; a lone last channel feeds itself.
            int partner = ch;
            // With three channels and cross on, channel 0 pairs with 1, channel 1 with 0, and
            // channel 2 with itself.
            if (cross) partner = (ch % 2 == 0) ? (ch + 1 < channels ? ch + 1 : ch) : ch - 1;
            const float x = in[ch];
            // The line stores the input plus the partner's delayed sound, while the output reads
            // this channel's own delayed sound. An impulse of 1 on the left comes out on the left
            // after `delay` frames. At that moment feedback × 1 is written into the right line, so
            // it comes out on the right after 2 × delay.
            store[ch] = x + feedback * delayed[partner];
            in[ch] = dry * x + wet * delayed[ch];
        }
        if (++pos == length_) pos = 0;
    }
    // The write position is kept across blocks so the echo carries over block boundaries.
    writePos_ = pos;
}

}  // namespace corvellum
