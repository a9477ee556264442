// Throughput of the tempo processors at +50 % and +100 %, side by side with the command-line
// tools of the same libraries (soundstretch, sonic, rubberband) on the same file. Counter rtf:
// audio seconds processed per CPU second. The input is 10 minutes of generated stereo audio,
// or CORVELLUM_BENCH_MEDIA converted to 44.1 kHz stereo WAV. A tool's time counts only when its
// output has the expected length and level.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/signalsmith_processor.h"
#include "audio/soundtouch_processor.h"
#include "audio/speedy_processor.h"

namespace {

using namespace corvellum;

struct Input {
    std::string wav;
    std::shared_ptr<const std::vector<float>> samples;
    int rate = 0;
    int channels = 0;
    double seconds = 0;
};

std::filesystem::path BenchFolder() {
    return std::filesystem::temp_directory_path() / "corvellum-bench-tempo";
}

// What the cached input was made from: the generator, or the media file with its size and
// time, so naming another file (or changing it) makes the input again.
std::string SourceKey(const char* media) {
    if (!media) return "generated v1";
    std::error_code ec;
    const auto size = std::filesystem::file_size(media, ec);
    const auto time = std::filesystem::last_write_time(media, ec).time_since_epoch().count();
    return std::string("media ") + media + " " + std::to_string(size) + " " + std::to_string(time);
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// Reads any sound file libsndfile opens; false when it cannot.
bool ReadSamples(const std::string& path, std::vector<float>& samples, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    samples.assign(static_cast<size_t>(info.frames) * info.channels, 0.0f);
    const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    samples.resize(static_cast<size_t>(got) * info.channels);
    return true;
}

// The input every tool reads: a plain 16-bit PCM WAV with only its fmt and data chunks, the
// form all three tools take (sonic refuses a LIST chunk before the data, as ffmpeg writes).
bool WritePlainWav(const std::string& path, const std::vector<float>& samples, int rate,
                   int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

double Rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float v : samples) sum += static_cast<double>(v) * v;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

const Input& TheInput() {
    static Input input = [] {
        Input in;
        const std::filesystem::path dir = BenchFolder();
        std::filesystem::create_directories(dir);
        in.wav = (dir / "input.wav").string();
        const char* media = std::getenv("CORVELLUM_BENCH_MEDIA");
        const std::filesystem::path keyFile = dir / "input.key";
        const std::string key = SourceKey(media);
        if (!std::filesystem::exists(in.wav) || ReadText(keyFile) != key) {
            std::filesystem::remove(keyFile);
            const std::string raw = (dir / "source.wav").string();
            std::string command;
            if (media) {
                command = "ffmpeg -loglevel error -y -i '" + std::string(media) +
                          "' -ac 2 -ar 44100 -c:a pcm_s16le '" + raw + "'";
            } else {
                // Music-like material: two sweeping tones with a slow tremolo over pink noise.
                command = "sox -n -r 44100 -c 2 -b 16 '" + raw +
                          "' synth 600 sine 110-880 sine 330-220 pinknoise tremolo 3 40 gain -6";
            }
            if (std::system(command.c_str()) != 0) std::abort();
            std::vector<float> samples;
            SF_INFO info{};
            if (!ReadSamples(raw, samples, info) ||
                !WritePlainWav(in.wav, samples, info.samplerate, info.channels)) {
                std::abort();
            }
            std::filesystem::remove(raw);
            std::ofstream(keyFile) << key << "\n";
        }
        SF_INFO info{};
        auto samples = std::make_shared<std::vector<float>>();
        if (!ReadSamples(in.wav, *samples, info) || info.frames == 0) std::abort();
        in.samples = samples;
        in.rate = info.samplerate;
        in.channels = info.channels;
        in.seconds = static_cast<double>(info.frames) / info.samplerate;
        return in;
    }();
    return input;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

enum Kind { kSoundTouch, kSpeedy, kSpeedyNonlinear, kSignalsmith, kSignalsmithCheaper };

void BM_Processor(benchmark::State& state) {
    const Input& in = TheInput();
    const auto kind = static_cast<Kind>(state.range(0));
    const auto tempo = static_cast<float>(state.range(1));
    std::vector<float> block(4096 * static_cast<size_t>(in.channels));
    double cpu = 0;
    for (auto _ : state) {
        std::unique_ptr<TempoProcessor> processor;
        std::function<int(float*, int)> render;
        const TempoSource source = MakeBufferSource(in.samples, in.channels, in.rate);
        const double start = ProcessCpuSeconds();
        if (kind == kSoundTouch) {
            auto p = std::make_unique<SoundTouchProcessor>();
            p->setTempo(tempo);
            p->attach(source, in.rate, {});
            render = [raw = p.get()](float* o, int f) { return raw->render(o, f); };
            processor = std::move(p);
        } else if (kind == kSpeedy || kind == kSpeedyNonlinear) {
            auto p = std::make_unique<SpeedyProcessor>();
            p->setTempo(tempo);
            p->attach(source, in.rate, {.nonlinearSpeedup = kind == kSpeedyNonlinear});
            render = [raw = p.get()](float* o, int f) { return raw->render(o, f); };
            processor = std::move(p);
        } else {
            auto p = std::make_unique<SignalsmithProcessor>();
            p->setTempo(tempo);
            p->attach(source, in.rate, {.preset = kind == kSignalsmithCheaper ? 1 : 0});
            render = [raw = p.get()](float* o, int f) { return raw->render(o, f); };
            processor = std::move(p);
        }
        while (!(render(block.data(), 4096) & kTempoRenderEnd)) {
        }
        benchmark::DoNotOptimize(block.data());
        cpu += ProcessCpuSeconds() - start;
    }
    state.counters["rtf"] = in.seconds * static_cast<double>(state.iterations()) / cpu;
}

std::string OutWav() {
    return (BenchFolder() / "out.wav").string();
}

// Why a tool's output is not the sped-up input (empty when it is): a tool can exit 0 having
// written nothing, and its time would then be meaningless.
std::string CheckToolOutput(double speed) {
    const Input& in = TheInput();
    std::vector<float> out;
    SF_INFO info{};
    if (!ReadSamples(OutWav(), out, info)) return "no readable output file";
    // Counted in samples: sonic's tool writes stereo samples under a one-channel header.
    const double seconds =
        static_cast<double>(info.frames) * info.channels / in.channels / info.samplerate;
    const double expected = in.seconds / speed;
    if (std::abs(seconds - expected) > 0.05 * expected + 0.5) {
        return "output lasts " + std::to_string(seconds) + " s, expected " +
               std::to_string(expected) + " s";
    }
    // Time scaling keeps the loudness; silence or noise bursts fail this.
    const double ratio = Rms(out) / Rms(*in.samples);
    if (!(ratio > 0.5 && ratio < 2.0)) return "output level is off (" + std::to_string(ratio) + ")";
    return {};
}

void RunTool(benchmark::State& state, const std::string& command, double speed) {
    const Input& in = TheInput();
    double cpu = 0;
    for (auto _ : state) {
        std::filesystem::remove(OutWav());
        const double start = ChildCpuSeconds();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        cpu += ChildCpuSeconds() - start;
        state.PauseTiming();
        const std::string problem = CheckToolOutput(speed);
        state.ResumeTiming();
        if (!problem.empty()) {
            state.SkipWithError((problem + ": " + command).c_str());
            return;
        }
    }
    state.counters["rtf"] = in.seconds * static_cast<double>(state.iterations()) / cpu;
}

void BM_ToolSoundstretch(benchmark::State& state) {
    const double speed = 1.0 + state.range(0) / 100.0;
    RunTool(state,
            "soundstretch '" + TheInput().wav + "' '" + OutWav() +
                "' -tempo=" + std::to_string(state.range(0)) + " >/dev/null 2>&1",
            speed);
}

void BM_ToolSonic(benchmark::State& state) {
    const double speed = 1.0 + state.range(0) / 100.0;
    RunTool(state,
            "sonic -s " + std::to_string(speed) + " '" + TheInput().wav + "' '" + OutWav() +
                "' >/dev/null 2>&1",
            speed);
}

void BM_ToolRubberband(benchmark::State& state) {
    const double speed = 1.0 + state.range(0) / 100.0;
    RunTool(state,
            std::string("rubberband ") + (state.range(1) ? "-3 " : "") + "-T " +
                std::to_string(speed) + " '" + TheInput().wav + "' '" + OutWav() +
                "' >/dev/null 2>&1",
            speed);
}

void ProcessorArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "tempo"});
    for (int kind : {kSoundTouch, kSpeedy, kSpeedyNonlinear, kSignalsmith, kSignalsmithCheaper}) {
        for (int tempo : {50, 100}) b->Args({kind, tempo});
    }
    b->Iterations(1)->Unit(benchmark::kSecond);
}

BENCHMARK(BM_Processor)->Apply(ProcessorArgs);
BENCHMARK(BM_ToolSoundstretch)
    ->ArgName("tempo")
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolSonic)
    ->ArgName("tempo")
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ToolRubberband)
    ->ArgNames({"tempo", "r3"})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
