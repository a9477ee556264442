// Stand-ins for what the effect parameters reach: speech, the playing stream, the DSP chain
// and the tempo processor. Each records what it was given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audio/effect_params.h"
#include "audio/tempo_processor.h"
#include "common/announcer.h"

namespace corvellum::test {

class SpokenLog : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool /*interrupt*/) override { said.emplace_back(text); }
    std::string last() const { return said.empty() ? std::string() : said.back(); }
    std::vector<std::string> said;
};

class FakeStream : public EffectStreamPort {
  public:
    bool hasStream() const override { return playing; }
    bool isLive() const override { return live; }
    void setRate(float factor) override { rates.push_back(factor); }
    bool playing = true;
    bool live = false;
    std::vector<float> rates;
};

class FakeDsp : public EffectDspPort {
  public:
    void setParameter(int id, float value) override { parameters.emplace_back(id, value); }
    void setVolume(float volume) override { volumes.push_back(volume); }
    void setEffectEnabled(int index, bool on) override { switches.emplace_back(index, on); }
    void setReverbAlgorithm(int algorithm) override { reverbs.push_back(algorithm); }
    std::vector<std::pair<int, float>> parameters;
    std::vector<float> volumes;
    std::vector<std::pair<int, bool>> switches;
    std::vector<int> reverbs;
};

class FakeTempo : public TempoProcessor {
  public:
    std::uint32_t create(std::uint32_t, float) override { return 0; }
    void release() override {}
    void setTempo(float percent) override { tempos.push_back(percent); }
    void setPitch(float semitones) override { pitches.push_back(semitones); }
    void setRate(float) override {}
    float tempo() const override { return 0; }
    float pitch() const override { return 0; }
    float rate() const override { return 1; }
    bool isActive() const override { return active; }
    int kind() const override { return 0; }
    double lengthSeconds() const override { return 0; }
    double positionSeconds() const override { return 0; }
    void seek(double) override {}
    std::uint32_t sourceHandle() const override { return 0; }
    bool active = true;
    std::vector<float> tempos;
    std::vector<float> pitches;
};

// Fresh settings, everything wired to the fakes, values reset as at window creation.
struct EffectRig {
    EffectRig() {
        fx.settings = &settings;
        fx.announcer = &spoken;
        fx.stream = &stream;
        fx.dsp = &dsp;
        fx.tempo = [this] { return &tempo; };
        ResetEffectParameters(fx);
    }
    Settings settings;
    SpokenLog spoken;
    FakeStream stream;
    FakeDsp dsp;
    FakeTempo tempo;
    EffectParams fx;
};

}  // namespace corvellum::test
