// The whole player path as fast as it can run: a 10-minute MP3 opened by the player (decode,
// the tempo stage as the settings have it, the effect chain with every effect off, the volume
// stage) into the "null" device in fast mode, against the bare decode of the same file.
// Counters: rtf = audio seconds per wall-clock second, rtf_cpu = per CPU second of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/convolution_reverb.h"
#include "audio/effect_chain.h"
#include "audio/spatial_engine.h"
#include "audio/tempo_registry.h"
#include "engine/engine.h"
#include "playback/audio_output.h"
#include "playback/effect_chain_port.h"
#include "playback/media_openers.h"
#include "playback/player_context.h"
#include "support/run_ffmpeg.h"

namespace {

using namespace corvellum;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ten minutes of stereo 44.1 kHz MP3 (pink noise and a tone), made once per machine, or the
// file CORVELLUM_BENCH_MEDIA names.
std::string Media() {
    if (const char* env = std::getenv("CORVELLUM_BENCH_MEDIA")) return env;
    const auto dir = std::filesystem::temp_directory_path() / "corvellum_bench_player";
    std::filesystem::create_directories(dir);
    const auto path = dir / "tenmin.mp3";
    if (!std::filesystem::exists(path) &&
        !corvellum::test::RunFfmpeg({"-f", "lavfi", "-i", "anoisesrc=d=600:c=pink:a=0.2:r=44100",
                                     "-f", "lavfi", "-i", "sine=f=440:d=600:r=44100",
                                     "-filter_complex", "[0][1]amerge=inputs=2", "-c:a",
                                     "libmp3lame", "-b:a", "192k", path.string()})) {
        return {};
    }
    return path.string();
}

// The player's effect chain as the window builds it, every effect off.
class BenchEffects final : public EffectChainPort {
  public:
    explicit BenchEffects(PlayerContext& ctx) : ctx_(ctx) {}
    ~BenchEffects() override { dsp_.removeDspEffects(); }
    void attach(engine::Handle stream) override {
        dsp_.setStream(stream);
        dsp_.setLegacyVolume(ctx_.settings.advanced.legacyVolume);
        dsp_.setVolume(ctx_.settings.playback.volume);
        dsp_.setMuted(ctx_.state.muted);
        dsp_.applyDspEffects();
    }
    void remove(engine::Handle stream) override {
        if (dsp_.stream() != stream) return;
        dsp_.removeDspEffects();
        dsp_.setStream(0);
    }
    void volumeChanged(engine::Handle) override {
        dsp_.setVolume(ctx_.settings.playback.volume);
        dsp_.setMuted(ctx_.state.muted);
    }

  private:
    PlayerContext& ctx_;
    ConvolutionReverb convolver_;
    SpatialAudioEngine spatial_;
    DspEffectChain dsp_{convolver_, spatial_};
};

void Report(benchmark::State& state, double audio, double wall, double cpu) {
    state.counters["rtf"] = wall > 0 ? audio / wall : 0;
    state.counters["rtf_cpu"] = cpu > 0 ? audio / cpu : 0;
}

void PlayThroughPlayer(benchmark::State& state, float tempo, int algorithm) {
    const std::string path = Media();
    if (path.empty()) {
        state.SkipWithError("no media");
        return;
    }
    PlayerContext ctx;
    ctx.settings.playback.deviceName = "null";
    ctx.settings.playback.tempo = tempo;
    ctx.settings.advanced.tempoAlgorithm = algorithm;
    BenchEffects effects(ctx);
    ctx.effects = &effects;
    AudioOutputOptions options;
    options.fastAsPossible = true;
    if (!InitAudioOutput(ctx, options)) {
        state.SkipWithError("no output");
        return;
    }
    double audio = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        const double wallStart = WallSeconds(), cpuStart = CpuSeconds();
        if (!PlayerOpenFile(ctx, path)) {
            state.SkipWithError("cannot open media");
            break;
        }
        while (engine::IsActive(ctx.state.playStream) != engine::ActiveState::kStopped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        wall += WallSeconds() - wallStart;
        cpu += CpuSeconds() - cpuStart;
        audio += 600.0;
    }
    ShutDownAudioOutput(ctx);
    DiscardTempoProcessor();
    Report(state, audio, wall, cpu);
}

// Default settings: tempo, pitch and rate neutral.
void BM_PlayerDefault(benchmark::State& s) {
    PlayThroughPlayer(s, 0.0f, kTempoSoundTouch);
}
// The stretcher at work: +50 % tempo with each kind.
void BM_PlayerTempo50SoundTouch(benchmark::State& s) {
    PlayThroughPlayer(s, 50.0f, kTempoSoundTouch);
}
void BM_PlayerTempo50Speedy(benchmark::State& s) {
    PlayThroughPlayer(s, 50.0f, kTempoSpeedy);
}
void BM_PlayerTempo50Signalsmith(benchmark::State& s) {
    PlayThroughPlayer(s, 50.0f, kTempoSignalsmith);
}

// The reference: the engine's decoder alone, reading the file into memory.
void BM_BareDecode(benchmark::State& state) {
    const std::string path = Media();
    std::vector<float> block(4096 * 2);
    double audio = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        const double wallStart = WallSeconds(), cpuStart = CpuSeconds();
        const engine::Handle source = engine::CreateFileSource(path, 0);
        if (source == 0) {
            state.SkipWithError("cannot open media");
            break;
        }
        std::int64_t frames = 0;
        for (int got; (got = engine::ReadSource(source, block.data(), 4096)) > 0;) frames += got;
        engine::FreeStream(source);
        wall += WallSeconds() - wallStart;
        cpu += CpuSeconds() - cpuStart;
        audio += double(frames) / 44100.0;
    }
    Report(state, audio, wall, cpu);
}

}  // namespace

BENCHMARK(BM_BareDecode)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlayerDefault)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlayerTempo50SoundTouch)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayerTempo50Speedy)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayerTempo50Signalsmith)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
