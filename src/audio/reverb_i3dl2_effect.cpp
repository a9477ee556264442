/*
 * Mixes the interleaved channels down to one signal, softens its highs with a one-pole low-pass,
 * and writes it into a circular predelay line that every later stage reads. Six taps at the
 * reflections delay plus fixed offsets form the early reflections, alternating left and right. One
 * further read, at the reflections delay plus the reverb delay, passes through two allpass
 * diffusers into the eight-line FdnReverb. Parameters live in per-field atomics that set writes
 * and process snapshots once at its start. prepare must run before processing, and process calls
 * it itself when adoptFormat returns true.
 */
#include "audio/reverb_i3dl2_effect.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_util.h"
#include "audio/effect_block.h"

namespace corvellum {

namespace {
// Early-reflection taps: offsets after the reflections delay (ms), gains, and the side each
// lands on (even taps left, odd taps right).
constexpr float kTapOffsetsMs[] = {0.0f, 3.1f, 5.9f, 9.3f, 13.7f, 17.3f};
constexpr float kTapGains[] = {0.55f, 0.5f, 0.42f, 0.37f, 0.3f, 0.26f};
// Scaled to the actual rate in prepare: at 48 kHz they become lround(154.56) = 155 and
// lround(412.52) = 413 samples.
constexpr int kDiffuserLengths[] = {142, 379};  // samples at 44.1 kHz
// Longest FDN line scale, reached at 0 % density; prepare sizes the network for it, and setScale
// clamps to it.
constexpr float kMaxDensityScale = 2.0f;

// Swaps NaN and infinities for the default before clamping, because std::clamp passes a NaN
// straight through.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}
}  // namespace

// Each field is stored on its own with relaxed order, so a process call running at the same time
// can snapshot some old and some new fields; nothing groups them.
void I3dl2ReverbEffect::set(const Settings& s) {
    room_.store(s.room, std::memory_order_relaxed);
    roomHF_.store(s.roomHF, std::memory_order_relaxed);
    rolloff_.store(s.roomRolloffFactor, std::memory_order_relaxed);
    decayTime_.store(s.decayTime, std::memory_order_relaxed);
    decayHFRatio_.store(s.decayHFRatio, std::memory_order_relaxed);
    reflections_.store(s.reflections, std::memory_order_relaxed);
    reflectionsDelay_.store(s.reflectionsDelay, std::memory_order_relaxed);
    reverb_.store(s.reverb, std::memory_order_relaxed);
    reverbDelay_.store(s.reverbDelay, std::memory_order_relaxed);
    diffusion_.store(s.diffusion, std::memory_order_relaxed);
    density_.store(s.density, std::memory_order_relaxed);
    hfReference_.store(s.hfReference, std::memory_order_relaxed);
}

I3dl2ReverbEffect::Settings I3dl2ReverbEffect::settings() const {
    Settings s;
    s.room = room_.load(std::memory_order_relaxed);
    s.roomHF = roomHF_.load(std::memory_order_relaxed);
    s.roomRolloffFactor = rolloff_.load(std::memory_order_relaxed);
    s.decayTime = decayTime_.load(std::memory_order_relaxed);
    s.decayHFRatio = decayHFRatio_.load(std::memory_order_relaxed);
    s.reflections = reflections_.load(std::memory_order_relaxed);
    s.reflectionsDelay = reflectionsDelay_.load(std::memory_order_relaxed);
    s.reverb = reverb_.load(std::memory_order_relaxed);
    s.reverbDelay = reverbDelay_.load(std::memory_order_relaxed);
    s.diffusion = diffusion_.load(std::memory_order_relaxed);
    s.density = density_.load(std::memory_order_relaxed);
    s.hfReference = hfReference_.load(std::memory_order_relaxed);
    return s;
}

void I3dl2ReverbEffect::prepare(int sampleRate, int channels) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    predelay_.assign(static_cast<std::size_t>(std::ceil(kMaxPredelaySeconds * sampleRate)) + 64,
                     0.0f);
    predelayWrite_ = 0;
    roomFilterState_ = 0.0f;
    for (int d = 0; d < kDiffusers; ++d) {
        diffusers_[d].buffer.assign(
            std::max<std::size_t>(1, std::lround(kDiffuserLengths[d] * sampleRate / 44100.0)),
            0.0f);
        diffusers_[d].index = 0;
    }
    late_.prepare(sampleRate, kMaxDensityScale);
}

void I3dl2ReverbEffect::process(float* interleaved, int frames, int channels, int sampleRate) {
    const EffectBlock block(interleaved, frames, channels, sampleRate);
    if (!block.usable()) return;
    if (block.adoptFormat(sampleRate_, channels_)) prepare(sampleRate, channels);

    const Settings s = settings();
    const float room = std::clamp(static_cast<float>(s.room), -10000.0f, 0.0f);
    const float roomHfRatio =
        MillibelToGain(std::clamp(static_cast<float>(s.roomHF), -10000.0f, 0.0f));
    const float hfReference = std::clamp(Finite(s.hfReference, 5000.0f), 20.0f, 20000.0f);
    const float roomPole = DampingPole(roomHfRatio, hfReference, sampleRate);
    // A room at the minimum (−100 dB) switches the whole room effect off.
    const bool silent = room <= -10000.0f;
    // The room level adds to each part's own level in mB: with the defaults, -1000 + -2602 = -3602
    // mB for reflections and -1000 + 200 = -800 mB for the late part. A sum at or below -10000
    // mutes that part outright, and sums are capped at 1000 and 2000 mB.
    const float reflectionsGain = silent || room + s.reflections <= -10000
                                      ? 0.0f
                                      : MillibelToGain(std::min(room + s.reflections, 1000.0f));
    const float lateGain = silent || room + s.reverb <= -10000
                               ? 0.0f
                               : MillibelToGain(std::min(room + s.reverb, 2000.0f));
    const float reflectionsDelay = std::clamp(Finite(s.reflectionsDelay, 0.007f), 0.0f, 0.3f);
    const float reverbDelay = std::clamp(Finite(s.reverbDelay, 0.011f), 0.0f, 0.1f);
    const float diffusion = std::clamp(Finite(s.diffusion, 100.0f), 0.0f, 100.0f) / 100.0f;
    const float density = std::clamp(Finite(s.density, 100.0f), 0.0f, 100.0f) / 100.0f;
    // Lower density lengthens the FDN lines: 100 % gives scale 1, 50 % gives 1.5 and 0 % gives 2.
    late_.setScale(1.0f + (1.0f - density) * (kMaxDensityScale - 1.0f));
    late_.setDecay(std::clamp(Finite(s.decayTime, 1.49f), 0.1f, 20.0f),
                   std::clamp(Finite(s.decayHFRatio, 0.83f), 0.1f, 2.0f), hfReference);

    const int size = static_cast<int>(predelay_.size());
    // Tap positions are counted in samples behind the write index. With the default 7 ms and the
    // 3.1 ms tap at 44.1 kHz, lround(0.0101 × 44100) = 445. The clamp to size - 1 keeps every read
    // inside the ring.
    int tapDelay[kTaps];
    for (int t = 0; t < kTaps; ++t)
        tapDelay[t] = std::clamp(static_cast<int>(std::lround(
                                     (reflectionsDelay + kTapOffsetsMs[t] / 1000.0f) * sampleRate)),
                                 0, size - 1);
    // With the defaults at 44.1 kHz: lround(0.018 × 44100) = lround(793.8) = 794 samples.
    const int lateDelay = std::clamp(
        static_cast<int>(std::lround((reflectionsDelay + reverbDelay) * sampleRate)), 0, size - 1);
    // At full diffusion each allpass uses 0.7. At zero the gain is 0, so v = x and each stage
    // becomes a plain delay of its buffer length.
    const float allpassGain = 0.7f * diffusion;
    // The room level is part of the reflections and late gains (mB add up).
    const float inputScale = 1.0f / static_cast<float>(channels);

    for (int i = 0; i < frames; ++i) {
        float* frame = interleaved + static_cast<std::size_t>(i) * channels;
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch) sum += frame[ch];
        // Room level, with its high frequencies lowered by roomHF at the reference frequency.
        roomFilterState_ = roomPole * roomFilterState_ + (1.0f - roomPole) * sum * inputScale;
        // Written before the taps read, so a tap delay of 0 picks up this very sample.
        predelay_[predelayWrite_] = roomFilterState_;

        float early[2] = {0.0f, 0.0f};
        for (int t = 0; t < kTaps; ++t) {
            int read = predelayWrite_ - tapDelay[t];
            if (read < 0) read += size;
            early[t & 1] += predelay_[read] * kTapGains[t];
        }
        int read = predelayWrite_ - lateDelay;
        if (read < 0) read += size;
        float x = predelay_[read];
        // Input diffusion: allpasses smear the onset of the late reverb.
        for (Allpass& ap : diffusers_) {
            const float delayed = ap.buffer[ap.index];
            const float v = x + allpassGain * delayed;
            ap.buffer[ap.index] = v;
            x = delayed - allpassGain * v;
            if (++ap.index >= static_cast<int>(ap.buffer.size())) ap.index = 0;
        }
        float l, r;
        late_.processFrame(x, &l, &r);
        // Advanced only after every read of this frame, so all taps and the late read measure from
        // the same position.
        if (++predelayWrite_ >= size) predelayWrite_ = 0;

        const float wetL = early[0] * reflectionsGain + l * lateGain;
        const float wetR = early[1] * reflectionsGain + r * lateGain;
        // Mono receives the average of both sides; otherwise even channels take left and odd
        // channels take right, added on top of the dry signal.
        if (channels == 1) {
            frame[0] += 0.5f * (wetL + wetR);
        } else {
            for (int ch = 0; ch < channels; ++ch) frame[ch] += (ch % 2 == 0) ? wetL : wetR;
        }
    }
}

}  // namespace corvellum
