// Throughput of the tempo processors at +50 % and +100 %, side by side with the command-line
// tools of the same libraries (soundstretch, sonic, rubberband) on the same file. Counter rtf:
// audio seconds processed per CPU second. The input is 10 minutes of generated stereo audio,
// or CORVELLUM_BENCH_MEDIA converted to 44.1 kHz stereo WAV.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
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

const Input& TheInput() {
    static Input input = [] {
        Input in;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "corvellum-bench-tempo";
        std::filesystem::create_directories(dir);
        in.wav = (dir / "input.wav").string();
        std::string command;
        if (const char* media = std::getenv("CORVELLUM_BENCH_MEDIA")) {
            command = "ffmpeg -loglevel error -y -i '" + std::string(media) +
                      "' -ac 2 -ar 44100 -c:a pcm_s16le '" + in.wav + "'";
        } else if (!std::filesystem::exists(in.wav)) {
            // Music-like material: two sweeping tones with a slow tremolo over pink noise.
            command = "sox -n -r 44100 -c 2 -b 16 '" + in.wav +
                      "' synth 600 sine 110-880 sine 330-220 pinknoise tremolo 3 40 gain -6";
        }
        if (!command.empty() && std::system(command.c_str()) != 0) std::abort();
        SF_INFO info{};
        SNDFILE* file = sf_open(in.wav.c_str(), SFM_READ, &info);
        if (!file) std::abort();
        auto samples =
            std::make_shared<std::vector<float>>(static_cast<size_t>(info.frames) * info.channels);
        sf_readf_float(file, samples->data(), info.frames);
        sf_close(file);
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

void RunTool(benchmark::State& state, const std::string& command) {
    const Input& in = TheInput();
    double cpu = 0;
    for (auto _ : state) {
        const double start = ChildCpuSeconds();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        cpu += ChildCpuSeconds() - start;
    }
    state.counters["rtf"] = in.seconds * static_cast<double>(state.iterations()) / cpu;
}

std::string OutWav() {
    return (std::filesystem::temp_directory_path() / "corvellum-bench-tempo" / "out.wav").string();
}

void BM_ToolSoundstretch(benchmark::State& state) {
    RunTool(state, "soundstretch '" + TheInput().wav + "' '" + OutWav() +
                       "' -tempo=" + std::to_string(state.range(0)) + " >/dev/null 2>&1");
}

void BM_ToolSonic(benchmark::State& state) {
    const double speed = 1.0 + state.range(0) / 100.0;
    RunTool(state, "sonic -s " + std::to_string(speed) + " '" + TheInput().wav + "' '" + OutWav() +
                       "' >/dev/null 2>&1");
}

void BM_ToolRubberband(benchmark::State& state) {
    const double speed = 1.0 + state.range(0) / 100.0;
    RunTool(state, std::string("rubberband ") + (state.range(1) ? "-3 " : "") + "-T " +
                       std::to_string(speed) + " '" + TheInput().wav + "' '" + OutWav() +
                       "' >/dev/null 2>&1");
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
