// Decoding and playing through the engine as fast as it can: a 10-minute stereo file through a
// playing stream with an empty effect chain to the "null" device in fast mode (the playback path
// without the real-time wait). Counter rtf = audio seconds per CPU second of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "support/run_ffmpeg.h"

namespace {

using namespace corvellum::engine;

// User plus system time of the whole process, so the engine's own decoding and output threads
// count, not just the benchmark thread.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is in kilobytes on Linux, so this gives megabytes. It is the peak for the process so
// far, including any benchmarks that ran earlier.
double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// The 10-minute test file of a kind, made once (or the file CORVELLUM_BENCH_MEDIA names).
std::string Media(const std::string& ext) {
    // The named file is used for every extension, so the MP3 and FLAC cases then play the same
    // file.
    if (const char* env = std::getenv("CORVELLUM_BENCH_MEDIA")) return env;
    const auto dir = std::filesystem::temp_directory_path() / "corvellum_bench_engine";
    std::filesystem::create_directories(dir);
    const auto path = dir / ("tenmin." + ext);
    // Made once and kept in the temp folder: 600 s of pink noise and a 440 Hz sine, merged into
    // two channels.
    if (!std::filesystem::exists(path)) {
        std::vector<std::string> args = {"-f",
                                         "lavfi",
                                         "-i",
                                         "anoisesrc=d=600:c=pink:a=0.2:r=44100",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=f=440:d=600:r=44100",
                                         "-filter_complex",
                                         "[0][1]amerge=inputs=2"};
        // MP3 gets an explicit encoder at 192 kbit/s; for other extensions ffmpeg chooses the
        // encoder from the file name.
        if (ext == "mp3") args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
        args.push_back(path.string());
        // On failure the empty path makes RenderFile skip.
        if (!corvellum::test::RunFfmpeg(args)) return {};
    }
    return path.string();
}

void RenderFile(benchmark::State& state, const std::string& ext, float rate) {
    const std::string path = Media(ext);
    OutputConfig config;
    config.fastAsPossible = true;
    if (path.empty() || !InitOutputByName("null", config)) {
        state.SkipWithError("no media or no output");
        return;
    }
    double audioSeconds = 0, cpu = 0;
    for (auto _ : state) {
        const double cpuStart = CpuSeconds();
        Handle stream = CreateSourceStream(CreateFileSource(path, 0));
        if (!stream) {
            state.SkipWithError("cannot open media");
            break;
        }
        ChannelInfo info;
        GetChannelInfo(stream, &info);
        // Plays at a scaled sample rate: 44100 × 1.5 = 66150 Hz, or 44100 × 0.75 = 33075 Hz.
        if (rate != 1.0f) SetAttribute(stream, Attribute::kFrequency, info.sampleRate * rate);
        Play(stream);
        // Polls every 5 ms until playback stops, so up to 5 ms of waiting is added to each
        // iteration.
        while (IsActive(stream) != ActiveState::kStopped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Credits the file's length, not the time it took to play, so a rate change leaves the
        // audio seconds unchanged.
        audioSeconds += GetLengthSeconds(stream);
        FreeStream(stream);
        cpu += CpuSeconds() - cpuStart;
    }
    FreeOutput();
    // Guarded so that a run with no measured CPU time reports 0 instead of dividing by zero.
    state.counters["rtf"] = cpu > 0 ? audioSeconds / cpu : 0;
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_PlayMp3(benchmark::State& s) {
    RenderFile(s, "mp3", 1.0f);
}
void BM_PlayFlac(benchmark::State& s) {
    RenderFile(s, "flac", 1.0f);
}
void BM_PlayMp3Rate150(benchmark::State& s) {
    RenderFile(s, "mp3", 1.5f);
}
void BM_PlayFlacRate75(benchmark::State& s) {
    RenderFile(s, "flac", 0.75f);
}

// Opening a local file until its first frames are decoded.
void BM_OpenToFirstSample(benchmark::State& state) {
    const std::string path = Media("mp3");
    std::vector<float> buf(2 * 64);
    for (auto _ : state) {
        Handle source = CreateFileSource(path, 0);
        // Reads 64 stereo frames into the 128-float buffer. Creating the source and this first
        // read make up the whole of the timed work.
        benchmark::DoNotOptimize(ReadSource(source, buf.data(), 64));
        FreeStream(source);
    }
}

}  // namespace

// Real time, because playback runs on engine threads while the benchmark thread mostly sleeps.
BENCHMARK(BM_PlayMp3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayFlac)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayMp3Rate150)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayFlacRate75)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenToFirstSample)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
