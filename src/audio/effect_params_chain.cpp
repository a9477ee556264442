/*
 * Connects the effect parameters' two ports to real objects. ChainEffectDsp forwards each call
 * unchanged to the DspEffectChain it references. EngineEffectStream turns a rate factor into the
 * stream's frequency attribute.
 */
#include "audio/effect_params_chain.h"

#include "audio/effect_chain.h"

namespace corvellum {

void ChainEffectDsp::setParameter(int id, float value) {
    chain_.setParameter(id, value);
}

void ChainEffectDsp::setVolume(float volume) {
    chain_.setVolume(volume);
}

void ChainEffectDsp::setEffectEnabled(int index, bool on) {
    chain_.setDspEffectEnabled(index, on);
}

void ChainEffectDsp::setReverbAlgorithm(int algorithm) {
    chain_.setReverbAlgorithm(algorithm);
}

void EngineEffectStream::setRate(float factor) {
    // Needs both a stream and a known source rate; for example, factor 1.25 at 44100 Hz sets 55125
    // Hz.
    if (!hasStream() || !sourceRate_) return;
    engine::SetAttribute(*stream_, engine::Attribute::kFrequency, factor * *sourceRate_);
}

}  // namespace corvellum
