#include "audio/speedy_analyzer.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvellum {
namespace {

// A pause is judged against the recent loudest level, so quiet recordings behave like loud ones.
constexpr float kPeakDecayDbPerHop = 0.1f;  // 10 dB per second
constexpr float kPauseStartDb = 25.0f;      // below the peak: starts to count as a pause
constexpr float kPauseFullDb = 40.0f;       // below the peak: a full pause
constexpr float kSilenceDb = -60.0f;        // always a pause
// Mean spectral change per hop (dB): below the first a sound is steady, above the second it
// is an onset or a consonant.
constexpr float kSteadyFluxDb = 3.0f;
constexpr float kChangeFluxDb = 9.0f;
constexpr float kPauseBoost = SpeedyAnalyzer::kMaxMultiplier - 1.0f;
constexpr float kTransientCut = 1.0f - SpeedyAnalyzer::kMinMultiplier;

}  // namespace

struct SpeedyAnalyzer::Fft {
    kiss_fftr_cfg cfg = nullptr;
    std::vector<kiss_fft_cpx> spectrum;
    ~Fft() {
        if (cfg) kiss_fftr_free(cfg);
    }
};

SpeedyAnalyzer::SpeedyAnalyzer() = default;
SpeedyAnalyzer::~SpeedyAnalyzer() = default;

bool SpeedyAnalyzer::init(int sampleRate) {
    if (sampleRate <= 0) return false;
    hop_ = std::max(1, sampleRate / 100);
    size_ = 64;
    while (size_ < 2 * hop_) size_ *= 2;
    fft_ = std::make_unique<Fft>();
    fft_->cfg = kiss_fftr_alloc(size_, 0, nullptr, nullptr);
    if (!fft_->cfg) {
        fft_.reset();
        return false;
    }
    fft_->spectrum.resize(size_ / 2 + 1);
    // Speech lives between roughly 80 Hz and 8 kHz.
    const double binHz = static_cast<double>(sampleRate) / size_;
    firstBin_ = std::max(1, static_cast<int>(80.0 / binHz));
    lastBin_ = std::min(size_ / 2, std::max(firstBin_ + 1, static_cast<int>(8000.0 / binHz)));
    history_.assign(size_, 0.0f);
    frame_.assign(size_, 0.0f);
    window_.resize(size_);
    for (int i = 0; i < size_; ++i) {
        window_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * i / size_);
    }
    levels_.assign(lastBin_ - firstBin_ + 1, -120.0f);
    havePrevious_ = false;
    peakDb_ = kSilenceDb;
    return true;
}

float SpeedyAnalyzer::analyse(const float* mono) {
    if (!fft_) return 1.0f;
    std::move(history_.begin() + hop_, history_.end(), history_.begin());
    std::copy(mono, mono + hop_, history_.end() - hop_);

    double power = 0.0;
    for (int i = 0; i < hop_; ++i) power += static_cast<double>(mono[i]) * mono[i];
    const float levelDb = static_cast<float>(10.0 * std::log10(power / hop_ + 1e-12));
    peakDb_ = std::max(levelDb, std::max(kSilenceDb, peakDb_ - kPeakDecayDbPerHop));
    float pause = std::clamp((peakDb_ - kPauseStartDb - levelDb) / (kPauseFullDb - kPauseStartDb),
                             0.0f, 1.0f);
    if (levelDb < kSilenceDb) pause = 1.0f;

    for (int i = 0; i < size_; ++i) frame_[i] = history_[i] * window_[i];
    kiss_fftr(fft_->cfg, frame_.data(), fft_->spectrum.data());
    // Mean change of the bins' levels since the last hop, over bins loud enough to matter.
    float loudest = -120.0f;
    for (int b = firstBin_; b <= lastBin_; ++b) {
        const auto& c = fft_->spectrum[b];
        const float db = 10.0f * std::log10(c.r * c.r + c.i * c.i + 1e-12f);
        loudest = std::max(loudest, db);
    }
    double change = 0.0;
    int counted = 0;
    for (int b = firstBin_; b <= lastBin_; ++b) {
        const auto& c = fft_->spectrum[b];
        const float db =
            std::max(10.0f * std::log10(c.r * c.r + c.i * c.i + 1e-12f), loudest - 50.0f);
        float& previous = levels_[b - firstBin_];
        if (havePrevious_ && std::max(db, previous) > loudest - 40.0f) {
            change += std::fabs(db - previous);
            ++counted;
        }
        previous = db;
    }
    const bool hadPrevious = havePrevious_;
    havePrevious_ = true;
    if (!hadPrevious) return 1.0f;
    const float flux = counted > 0 ? static_cast<float>(change / counted) : 0.0f;
    const float steady =
        1.0f - std::clamp((flux - kSteadyFluxDb) / (kChangeFluxDb - kSteadyFluxDb), 0.0f, 1.0f);
    return 1.0f + kPauseBoost * pause - kTransientCut * (1.0f - pause) * (1.0f - steady);
}

}  // namespace corvellum
