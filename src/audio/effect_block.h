// The opening every multichannel effect gives a block before touching its state.
#pragma once

#include "audio/dsp_util.h"

namespace corvellum {

// One block through an effect: checks it, clears NaN and infinite samples, and keeps denormals
// out of the effect's filters for as long as it lives.
class EffectBlock {
  public:
    EffectBlock(float* interleaved, int frames, int channels, int sampleRate)
        : usable_(interleaved != nullptr && frames > 0 && channels > 0 && sampleRate > 0),
          sampleRate_(sampleRate),
          channels_(channels) {
        if (usable_) SanitizeBlock(interleaved, frames * channels);
    }
    EffectBlock(const EffectBlock&) = delete;
    EffectBlock& operator=(const EffectBlock&) = delete;

    // False for an empty or malformed block, which the effect leaves alone.
    bool usable() const { return usable_; }

    // True when this block's rate or channel count differs from the effect's last ones, which
    // then become this block's: state built for the old format must be reset.
    bool adoptFormat(int& sampleRate, int& channels) const {
        if (sampleRate == sampleRate_ && channels == channels_) return false;
        sampleRate = sampleRate_;
        channels = channels_;
        return true;
    }

  private:
    DenormalGuard guard_;
    bool usable_;
    int sampleRate_;
    int channels_;
};

}  // namespace corvellum
