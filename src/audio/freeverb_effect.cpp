/*
 * Runs a Freeverb-style reverb over interleaved float blocks. prepare() sizes one contiguous float
 * buffer for every channel's eight combs and four allpasses, then hands each Line a pointer into
 * it. process() reads the atomic settings once per block and turns them into feedback, damping and
 * wet gains. It then runs channels in pairs: each pair's summed input drives both lanes, and their
 * outputs are crossfed by the width setting.
 */
#include "audio/freeverb_effect.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_util.h"
#include "audio/effect_block.h"

namespace corvellum {

namespace {
// Delay lengths in samples at 44.1 kHz, from the original design.
constexpr int kCombTuning[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassTuning[] = {556, 441, 341, 225};
// Added to every odd-indexed channel's delay lengths before scaling, so the two sides of a pair
// ring at slightly different lengths.
constexpr int kStereoSpread = 23;
// Input gain for the combs; it becomes 0 in freeze mode, so no new signal enters the tail.
constexpr float kFixedGain = 0.015f;
constexpr float kScaleDamp = 0.4f;
// Feedback is room * kScaleRoom + kOffsetRoom, so room 0..1 maps to 0.7..0.98; room 0.5 gives
// 0.84.
constexpr float kScaleRoom = 0.28f;
constexpr float kOffsetRoom = 0.7f;
constexpr float kAllpassFeedback = 0.5f;

// Rescales a 44.1 kHz tuning to the running rate: 1116 at 48000 Hz is 1116 * 1.0884 = 1214.7,
// which rounds to 1215. The floor of 1 keeps every line at least one sample long at very low
// rates.
int ScaledLength(int tuning, int sampleRate) {
    return std::max(1, static_cast<int>(std::lround(tuning * (sampleRate / 44100.0))));
}
}  // namespace

void FreeverbEffect::set(const Settings& s) {
    dry_.store(s.dryMix, std::memory_order_relaxed);
    wet_.store(s.wetMix, std::memory_order_relaxed);
    room_.store(s.roomSize, std::memory_order_relaxed);
    damp_.store(s.damp, std::memory_order_relaxed);
    width_.store(s.width, std::memory_order_relaxed);
    mode_.store(s.mode, std::memory_order_relaxed);
}

FreeverbEffect::Settings FreeverbEffect::settings() const {
    Settings s;
    s.dryMix = dry_.load(std::memory_order_relaxed);
    s.wetMix = wet_.load(std::memory_order_relaxed);
    s.roomSize = room_.load(std::memory_order_relaxed);
    s.damp = damp_.load(std::memory_order_relaxed);
    s.width = width_.load(std::memory_order_relaxed);
    s.mode = mode_.load(std::memory_order_relaxed);
    return s;
}

// Two passes: the first sums every line's length so memory_ is allocated once, and the second
// carves it up. lanes_ is rebuilt first, so each Line starts again with index 0, store 0 and a
// zeroed buffer. Any pointers from an earlier call point into storage that memory_.assign may have
// replaced.
void FreeverbEffect::prepare(int sampleRate, int channels) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    lanes_.assign(static_cast<std::size_t>(channels), Channel{});
    std::size_t total = 0;
    for (int ch = 0; ch < channels; ++ch) {
        const int spread = (ch % 2 == 1) ? kStereoSpread : 0;
        for (int c = 0; c < kCombs; ++c) total += ScaledLength(kCombTuning[c] + spread, sampleRate);
        for (int a = 0; a < kAllpasses; ++a)
            total += ScaledLength(kAllpassTuning[a] + spread, sampleRate);
    }
    memory_.assign(total, 0.0f);
    float* next = memory_.data();
    for (int ch = 0; ch < channels; ++ch) {
        const int spread = (ch % 2 == 1) ? kStereoSpread : 0;
        Channel& lane = lanes_[ch];
        for (int c = 0; c < kCombs; ++c) {
            lane.combs[c].buffer = next;
            lane.combs[c].length = ScaledLength(kCombTuning[c] + spread, sampleRate);
            next += lane.combs[c].length;
        }
        for (int a = 0; a < kAllpasses; ++a) {
            lane.allpasses[a].buffer = next;
            lane.allpasses[a].length = ScaledLength(kAllpassTuning[a] + spread, sampleRate);
            next += lane.allpasses[a].length;
        }
    }
}

void FreeverbEffect::process(float* interleaved, int frames, int channels, int sampleRate) {
    const EffectBlock block(interleaved, frames, channels, sampleRate);
    if (!block.usable()) return;
    // When adoptFormat returns true, prepare rebuilds every delay line, so the tail restarts from
    // silence.
    if (block.adoptFormat(sampleRate_, channels_)) prepare(sampleRate, channels);

    const Settings s = settings();
    const bool frozen = s.mode == 1;
    const float room = std::clamp(s.roomSize, 0.0f, 1.0f);
    // Freeze sets feedback to exactly 1, no damping and no input, so whatever is in the combs
    // recirculates unchanged.
    const float feedback = frozen ? 1.0f : room * kScaleRoom + kOffsetRoom;
    const float damp1 = frozen ? 0.0f : std::clamp(s.damp, 0.0f, 1.0f) * kScaleDamp;
    const float damp2 = 1.0f - damp1;
    const float inputGain = frozen ? 0.0f : kFixedGain;
    const float width = std::clamp(s.width, 0.0f, 1.0f);
    // Width 1 gives wet1 = wetMix and wet2 = 0, which keeps the sides apart. Width 0 gives both
    // gains wetMix / 2, so each output becomes the same blend of both lanes.
    const float wet1 = s.wetMix * (width / 2 + 0.5f);
    const float wet2 = s.wetMix * ((1 - width) / 2);
    const float dry = s.dryMix;

    // A trailing odd channel runs alone on lane `first`, which is even-indexed and so uses the
    // unspread lengths.
    for (int first = 0; first < channels; first += 2) {
        const bool pair = first + 1 < channels;
        Channel* lanes[2] = {&lanes_[first], pair ? &lanes_[first + 1] : nullptr};
        const int sides = pair ? 2 : 1;
        for (int i = 0; i < frames; ++i) {
            float* frame = interleaved + static_cast<std::size_t>(i) * channels + first;
            // Both lanes of a pair get the same summed input; only their different delay lengths
            // separate the two outputs.
            const float input = (pair ? frame[0] + frame[1] : frame[0]) * inputGain;
            float out[2] = {0.0f, 0.0f};
            for (int side = 0; side < sides; ++side) {
                Channel& lane = *lanes[side];
                float acc = 0.0f;
                for (Line& comb : lane.combs) {
                    const float y = comb.buffer[comb.index];
                    // One-pole lowpass in the comb's feedback path: store = y * (1 - d) + store *
                    // d, so a larger damp removes more high frequencies on each pass.
                    comb.store = y * damp2 + comb.store * damp1;
                    comb.buffer[comb.index] = input + comb.store * feedback;
                    if (++comb.index >= comb.length) comb.index = 0;
                    acc += y;
                }
                for (Line& allpass : lane.allpasses) {
                    const float delayed = allpass.buffer[allpass.index];
                    allpass.buffer[allpass.index] = acc + delayed * kAllpassFeedback;
                    if (++allpass.index >= allpass.length) allpass.index = 0;
                    // Allpass stage: the output is the delayed sample minus the input, while the
                    // buffer keeps input plus half the delayed sample.
                    acc = delayed - acc;
                }
                out[side] = acc;
            }
            if (pair) {
                const float l = frame[0], r = frame[1];
                frame[0] = out[0] * wet1 + out[1] * wet2 + l * dry;
                frame[1] = out[1] * wet1 + out[0] * wet2 + r * dry;
            } else {
                // wet1 + wet2 = wetMix * (width / 2 + 0.5 + (1 - width) / 2) = wetMix, so a mono
                // channel's wet level does not depend on width.
                frame[0] = out[0] * (wet1 + wet2) + frame[0] * dry;
            }
        }
    }
}

}  // namespace corvellum
