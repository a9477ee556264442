// Speed of every effect alone and of all of them at once over a ten-minute stereo render at
// 44.1 kHz, side by side with the ffmpeg command-line filters nearest to each. `rtf` is audio
// seconds per CPU second. CORVELLUM_BENCH_MEDIA names an audio file to use as material.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/center_cancel_processor.h"
#include "audio/compressor_effect.h"
#include "audio/convolution_reverb.h"
#include "audio/echo_effect.h"
#include "audio/effect_gain.h"
#include "audio/effect_volume.h"
#include "audio/eq_peak_effect.h"
#include "audio/freeverb_effect.h"
#include "audio/reverb_dx8_effect.h"
#include "audio/reverb_i3dl2_effect.h"
#include "audio/spatial_engine.h"
#include "audio/stereo_width_effect.h"

extern char** environ;

namespace corvellum {
namespace {

// Every effect runs at 44.1 kHz on interleaved stereo blocks of kBlock frames. 600 s is 26,460,000
// frames, which Render covers in 25,840 blocks; the last block ends 160 frames past the total,
// while rtf still credits exactly 600 s.
constexpr int kRate = 44100;
constexpr double kRenderSeconds = 600.0;
constexpr int kBlock = 1024;

// Ten seconds of stereo material, looped through the render.
const std::vector<float>& Material() {
    // Built once on the first call and kept for the whole process, so every benchmark sees the
    // same material and only the first call pays for reading or generating it.
    static const std::vector<float> material = [] {
        std::vector<float> out;
        if (const char* media = std::getenv("CORVELLUM_BENCH_MEDIA")) {
            SF_INFO info{};
            if (SNDFILE* f = sf_open(media, SFM_READ, &info)) {
                // libsndfile returns interleaved frames, so raw holds frames × channels floats.
                std::vector<float> raw(static_cast<std::size_t>(info.frames) * info.channels);
                sf_readf_float(f, raw.data(), info.frames);
                sf_close(f);
                // Uses the whole file, whatever its length. Channel 0 becomes left and channel 1
                // right, a mono file is copied to both sides, and any channel past the second is
                // dropped.
                for (sf_count_t i = 0; i < info.frames; ++i) {
                    out.push_back(raw[i * info.channels]);
                    out.push_back(raw[i * info.channels + (info.channels > 1 ? 1 : 0)]);
                }
            }
        }
        // Reached when the variable is unset, the file will not open or it holds no frames. The
        // material is then ten seconds long, 441,000 frames.
        if (out.empty()) {
            // The seed is fixed, so the noise, and with it every effect's input, is identical from
            // run to run.
            std::mt19937 rng(1);
            std::normal_distribution<float> noise(0.0f, 0.05f);
            const int frames = 10 * kRate;
            for (int i = 0; i < frames; ++i) {
                const double t = static_cast<double>(i) / kRate;
                // A 220 Hz tone under a 3 Hz swell that moves between 0.2 and 1.0 of its 0.3
                // amplitude. It is equal in both channels, so it sits in the centre of the stereo
                // image.
                const float voice =
                    0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * t) *
                                              (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t)));
                // Each side adds its own tone, 330 Hz on the left and 495 Hz on the right, and its
                // own noise draw, so the two channels differ.
                out.push_back(voice +
                              0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 330 * t)) +
                              noise(rng));
                out.push_back(voice +
                              0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 495 * t)) +
                              noise(rng));
            }
        }
        return out;
    }();
    return material;
}

// A two-second stereo impulse response (decaying noise), shared with ffmpeg's afir.
const std::string& ImpulseResponseFile() {
    // Written once per process to the same temp path, replacing any earlier file. The same path
    // serves both ConvolutionReverb and ffmpeg's second input.
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "corvellum_bench_ir.wav";
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        // Two seconds of interleaved stereo: 2 × 2 × 44100 = 176,400 samples.
        std::vector<float> ir(2 * 2 * kRate);
        for (std::size_t i = 0; i < ir.size(); ++i)
            ir[i] = 0.1f * d(rng) * std::exp(-3.0f * static_cast<float>(i / 2) / (2 * kRate));
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        sf_writef_float(f, ir.data(), 2 * kRate);
        sf_close(f);
        return file.string();
    }();
    return path;
}

using Process = std::function<void(float*, int, int, int)>;

// The lambda holds the shared_ptr, so the effect lives as long as any copy of the Process, and
// every copy drives the same instance and its state.
template <typename T>
Process ProcOf(std::shared_ptr<T> effect) {
    return [effect](float* b, int n, int c, int r) { effect->process(b, n, c, r); };
}

void Render(benchmark::State& state, const std::vector<Process>& chain) {
    // Fetched before the timed loop, so loading or generating the material is not part of the
    // measured time.
    const std::vector<float>& material = Material();
    const long materialFrames = static_cast<long>(material.size() / 2);
    const long total = static_cast<long>(kRenderSeconds * kRate);
    std::vector<float> block(2 * kBlock);
    // Each iteration renders the full 600 s. Effects keep their state between iterations; only the
    // read position starts over.
    for (auto _ : state) {
        long pos = 0;
        for (long done = 0; done < total; done += kBlock) {
            for (int j = 0; j < kBlock; ++j) {
                // Wraps inside a block. With 441,000 frames, the block at pos 440,320 takes 680
                // frames from the end and 344 from the start, and pos then becomes 344.
                const long src = (pos + j) % materialFrames;
                block[2 * j] = material[2 * src];
                block[2 * j + 1] = material[2 * src + 1];
            }
            pos = (pos + kBlock) % materialFrames;
            // Every stage processes the block in place, in vector order, as interleaved stereo at
            // kRate.
            for (const Process& p : chain) p(block.data(), kBlock, 2, kRate);
            // Keeps the processed block observable, so the compiler cannot drop the effect calls.
            benchmark::DoNotOptimize(block.data());
        }
    }
    // kIsRate divides the audio seconds rendered by the CPU time measured for the loop, giving
    // audio seconds per CPU second. Copying from the material also counts towards that time.
    state.counters["rtf"] =
        benchmark::Counter(kRenderSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

Process Freeverb() {
    auto fx = std::make_shared<FreeverbEffect>();
    fx->set({0.7f, 0.9f, 0.5f, 0.5f, 1.0f, 0});
    return ProcOf(fx);
}
Process Dx8() {
    return ProcOf(std::make_shared<Dx8ReverbEffect>());
}
Process I3dl2() {
    return ProcOf(std::make_shared<I3dl2ReverbEffect>());
}
Process Echo() {
    return ProcOf(std::make_shared<EchoEffect>());
}
std::vector<Process> Eq() {
    // The 0.9 gain comes first. The three bands take 100, 1000 and 8000 with 6.0, the same numbers
    // kEq3 gives ffmpeg as f and g; kEq3 has no gain stage.
    return {ProcOf(std::make_shared<GainEffect>(0.9f)),
            ProcOf(std::make_shared<PeakEqEffect>(100.0f, 6.0f)),
            ProcOf(std::make_shared<PeakEqEffect>(1000.0f, 6.0f)),
            ProcOf(std::make_shared<PeakEqEffect>(8000.0f, 6.0f))};
}
Process Compressor() {
    return ProcOf(std::make_shared<CompressorEffect>());
}
Process Width() {
    auto fx = std::make_shared<StereoWidthEffect>();
    fx->setWidth(1.5f);
    return ProcOf(fx);
}
Process CenterCancel() {
    auto fx = std::make_shared<CenterCancelProcessor>();
    fx->setAmount(0.8f);
    return ProcOf(fx);
}
Process Convolution() {
    auto fx = std::make_shared<ConvolutionReverb>();
    // A failed load aborts the whole binary rather than timing a convolver that has no response.
    if (!fx->loadImpulseResponse(ImpulseResponseFile())) std::abort();
    fx->setMix(50);
    return ProcOf(fx);
}
Process Spatial(bool surround) {
    auto fx = std::make_shared<SpatialAudioEngine>();
    // Initialised at kRate. setMode(false) serves BM_SpatialBinaural and setMode(true) serves
    // BM_Spatial51.
    if (!fx->init(kRate)) std::abort();
    fx->setMode(surround);
    return ProcOf(fx);
}
Process Volume() {
    auto fx = std::make_shared<VolumeEffect>();
    fx->setVolume(0.8f);
    return ProcOf(fx);
}

void BM_Freeverb(benchmark::State& s) {
    Render(s, {Freeverb()});
}
void BM_Dx8Reverb(benchmark::State& s) {
    Render(s, {Dx8()});
}
void BM_I3dl2Reverb(benchmark::State& s) {
    Render(s, {I3dl2()});
}
void BM_Echo(benchmark::State& s) {
    Render(s, {Echo()});
}
void BM_Equalizer3(benchmark::State& s) {
    Render(s, Eq());
}
void BM_Compressor(benchmark::State& s) {
    Render(s, {Compressor()});
}
void BM_StereoWidth(benchmark::State& s) {
    Render(s, {Width()});
}
void BM_CenterCancel(benchmark::State& s) {
    Render(s, {CenterCancel()});
}
void BM_Convolution2s(benchmark::State& s) {
    Render(s, {Convolution()});
}
void BM_SpatialBinaural(benchmark::State& s) {
    Render(s, {Spatial(false)});
}
void BM_Spatial51(benchmark::State& s) {
    Render(s, {Spatial(true)});
}
void BM_Volume(benchmark::State& s) {
    Render(s, {Volume()});
}
void BM_AllOn(benchmark::State& s) {
    // Twelve stages, all fresh instances: Freeverb, Echo, the gain and three bands, then
    // compressor, width, centre cancel, convolution, binaural spatial and volume. Neither the Dx8
    // nor the I3dl2 reverb is in it.
    std::vector<Process> chain = {Freeverb(), Echo()};
    for (auto& p : Eq()) chain.push_back(p);
    // Iterating a braced list copies each Process, but the copies share their effects, so no
    // effect is built twice.
    for (auto p : {Compressor(), Width(), CenterCancel(), Convolution(), Spatial(false), Volume()})
        chain.push_back(p);
    Render(s, chain);
}
// The chain that matches ffmpeg's: echo, three bands, compressor, width, convolution, 3D.
void BM_FfmpegMatchedChain(benchmark::State& s) {
    // Nine stages. Compared with ffmpeg's chain it carries one extra stage, the 0.9 gain at the
    // head of Eq().
    std::vector<Process> chain = {Echo()};
    for (auto& p : Eq()) chain.push_back(p);
    for (auto p : {Compressor(), Width(), Convolution(), Spatial(false)}) chain.push_back(p);
    Render(s, chain);
}

// Runs ffmpeg with a filter over a ten-minute generated stereo input and reports the child's
// CPU time as rtf.
void RunFfmpeg(benchmark::State& state, const std::string& filter, bool withIr) {
    // ffmpeg generates its own 600 s, 220 Hz sine as float stereo, so no file is decoded, but its
    // input differs from Material().
    const std::string source = "sine=frequency=220:sample_rate=44100:duration=" +
                               std::to_string(static_cast<int>(kRenderSeconds)) +
                               ",aformat=sample_fmts=flt:channel_layouts=stereo";
    // -nostdin keeps ffmpeg from reading the terminal, and the error log level keeps its output
    // quiet.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                     "-f",     "lavfi",        "-i",        source};
    // afir needs the audio and the impulse response as two inputs, so a filter that uses the IR
    // goes through -filter_complex with the IR as input 1.
    if (withIr) {
        args.insert(args.end(), {"-i", ImpulseResponseFile(), "-filter_complex", filter});
    } else if (!filter.empty()) {
        args.insert(args.end(), {"-af", filter});
    }
    // The null muxer drops the output, so no encoding or writing enters the measurement.
    args.insert(args.end(), {"-f", "null", "-"});
    // argv points into the strings of args, which must stay alive and unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    double cpu = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        // RUSAGE_CHILDREN counts only children that have ended and been waited for, so the second
        // reading must come after waitpid. The difference between the readings is this one
        // ffmpeg's user and system time.
        getrusage(RUSAGE_CHILDREN, &before);
        pid_t pid;
        if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ffmpeg not found");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        getrusage(RUSAGE_CHILDREN, &after);
        // A crash or a nonzero exit code skips the benchmark, since that CPU time would not be for
        // a full render.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        const double used = seconds(after.ru_utime) - seconds(before.ru_utime) +
                            seconds(after.ru_stime) - seconds(before.ru_stime);
        cpu += used;
        // With UseManualTime, the reported time is the child's CPU time, not the time this thread
        // spent waiting.
        state.SetIterationTime(used);
    }
    // 600 s of audio per iteration over the summed child CPU time: one run that uses 12 s of CPU
    // gives rtf 50.
    state.counters["rtf"] = kRenderSeconds * state.iterations() / cpu;
}

// Three peaking bands at 100, 1000 and 8000 Hz, each with gain 6 and width 2.5 of type o
// (octaves).
const char* kEq3 =
    "equalizer=f=100:t=o:w=2.5:g=6,equalizer=f=1000:t=o:w=2.5:g=6,equalizer=f=8000:t=o:w=2.5:g=6";
// sofalizer reads the HRTF set at kDefaultHrtfPath; type=freq selects its frequency-domain
// processing.
const std::string kSofa = std::string("sofalizer=sofa=") + kDefaultHrtfPath + ":type=freq";

void BM_ffmpeg_NoFilter(benchmark::State& s) {
    RunFfmpeg(s, "", false);
}
void BM_ffmpeg_aecho(benchmark::State& s) {
    RunFfmpeg(s, "aecho=0.7:0.3:300:0.4", false);
}
void BM_ffmpeg_equalizer3(benchmark::State& s) {
    RunFfmpeg(s, kEq3, false);
}
void BM_ffmpeg_acompressor(benchmark::State& s) {
    RunFfmpeg(s, "acompressor=threshold=0.1:ratio=4:attack=20:release=200", false);
}
void BM_ffmpeg_extrastereo(benchmark::State& s) {
    RunFfmpeg(s, "extrastereo=m=1.5", false);
}
void BM_ffmpeg_afir2s(benchmark::State& s) {
    // Input 0 (the sine) is convolved with input 1 (the impulse response).
    RunFfmpeg(s, "[0:a][1:a]afir", true);
}
void BM_ffmpeg_sofalizer(benchmark::State& s) {
    RunFfmpeg(s, kSofa, false);
}
void BM_ffmpeg_chain(benchmark::State& s) {
    // The first part runs aecho, the bands, acompressor and extrastereo into label x. afir then
    // convolves x with the impulse response before sofalizer.
    RunFfmpeg(s,
              std::string("[0:a]aecho=0.7:0.3:300:0.4,") + kEq3 +
                  ",acompressor=threshold=0.1:ratio=4:attack=20:release=200,extrastereo=m=1.5[x];"
                  "[x][1:a]afir," +
                  kSofa,
              true);
}

// One iteration each, since a single run already covers 600 s. The ffmpeg cases also take their
// reported time from SetIterationTime.
#define CORVELLUM_EFFECT_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)
#define CORVELLUM_FFMPEG_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()

CORVELLUM_EFFECT_BENCH(BM_Freeverb);
CORVELLUM_EFFECT_BENCH(BM_Dx8Reverb);
CORVELLUM_EFFECT_BENCH(BM_I3dl2Reverb);
CORVELLUM_EFFECT_BENCH(BM_Echo);
CORVELLUM_EFFECT_BENCH(BM_Equalizer3);
CORVELLUM_EFFECT_BENCH(BM_Compressor);
CORVELLUM_EFFECT_BENCH(BM_StereoWidth);
CORVELLUM_EFFECT_BENCH(BM_CenterCancel);
CORVELLUM_EFFECT_BENCH(BM_Convolution2s);
CORVELLUM_EFFECT_BENCH(BM_SpatialBinaural);
CORVELLUM_EFFECT_BENCH(BM_Spatial51);
CORVELLUM_EFFECT_BENCH(BM_Volume);
CORVELLUM_EFFECT_BENCH(BM_AllOn);
CORVELLUM_EFFECT_BENCH(BM_FfmpegMatchedChain);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_NoFilter);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_aecho);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_equalizer3);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_acompressor);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_extrastereo);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_afir2s);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_sofalizer);
CORVELLUM_FFMPEG_BENCH(BM_ffmpeg_chain);

}  // namespace
}  // namespace corvellum

BENCHMARK_MAIN();
