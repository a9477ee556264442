// How long a key takes to be heard while the player is busy: the time from posting a command to
// the window's thread until its announcement reaches the speech kit, measured while an open
// waits on a server that accepts and never answers, and while a 200,000-file folder is read.
// Counters p50_ms, p99_ms and max_ms over the iterations of a case.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/audio_output.h"
#include "playback/media_openers.h"
#include "playback/player_context.h"
#include "playback/player_volume.h"
#include "playlist/folder_scan.h"
#include "shell/announcement_queue.h"

namespace {

using namespace corvellum;
using Clock = std::chrono::steady_clock;

// The window's thread: runs posted tasks in order.
class LoopDispatcher final : public Dispatcher {
  public:
    LoopDispatcher() : thread_([this] { loop(); }) {}
    ~LoopDispatcher() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        signal_.notify_all();
        thread_.join();
    }
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        signal_.notify_all();
    }
    // Runs task on the loop and waits for it.
    void runAndWait(std::function<void()> task) {
        std::promise<void> done;
        post([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

  private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            signal_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;
    std::thread thread_;
};

// Records when each utterance arrives.
class StampingKit final : public SpeechKit {
  public:
    bool say(std::string_view, bool) override {
        std::lock_guard lock(mutex_);
        ++count_;
        last_ = Clock::now();
        signal_.notify_all();
        return true;
    }
    bool stopSpeech() override { return true; }
    // Waits for utterance number n (1-based); its arrival time.
    Clock::time_point waitFor(int n) {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [&] { return count_ >= n; });
        return last_;
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    int count_ = 0;
    Clock::time_point last_;
};

// Accepts connections and never answers them.
class SilentServer {
  public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 16);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/live"; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

struct Player {
    LoopDispatcher loop;
    StampingKit kit;
    AnnouncementQueue announcer{kit, loop};
    BackgroundTasks opener{&loop};
    PlayerContext ctx;

    Player() {
        BuildStringTable();
        SetLanguage("en");
        ctx.settings.playback.deviceName = "null";
        ctx.announcer = &announcer;
        ctx.dispatcher = &loop;
        ctx.opener = &opener;
        loop.runAndWait([this] {
            InitAudioOutput(ctx);
            announcer.start();
        });
    }
    ~Player() {
        loop.runAndWait([this] {
            PlayerCancelOpen(ctx);
            opener.shutDown();
            ShutDownAudioOutput(ctx);
            announcer.shutDown();
        });
    }
};

// Posts a volume key `iterations` times and reports the latency percentiles.
void MeasureKeys(benchmark::State& state, Player& p) {
    std::vector<double> ms;
    for (auto _ : state) {
        const int before = p.kit.count();
        const auto posted = Clock::now();
        p.loop.post([&p] { PlayerVolumeDown(p.ctx); });
        const auto heard = p.kit.waitFor(before + 1);
        const double elapsed = std::chrono::duration<double>(heard - posted).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000.0);
        // Keys come at a person's pace, not back to back.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * ms.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
}

void BM_KeyWhileOpenIsStalled(benchmark::State& state) {
    SilentServer server;
    Player p;
    p.loop.runAndWait([&] { PlayerStartOpenUrl(p.ctx, server.url(), false, nullptr); });
    MeasureKeys(state, p);
}
BENCHMARK(BM_KeyWhileOpenIsStalled)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// A tree of `files` empty audio files in folders of 1,000.
std::filesystem::path MakeTree(int files) {
    const auto root = std::filesystem::temp_directory_path() / "corvellum-bench-tree";
    if (std::filesystem::exists(root / "done")) return root;
    std::filesystem::remove_all(root);
    for (int i = 0; i < files; ++i) {
        const auto folder = root / ("d" + std::to_string(i / 1000));
        if (i % 1000 == 0) std::filesystem::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(i) + ".mp3"));
    }
    std::ofstream(root / "done");
    return root;
}

void BM_KeyWhileFolderIsScanned(benchmark::State& state) {
    const auto root = MakeTree(200'000);
    Player p;
    std::atomic<bool> stop{false};
    // The scan runs beside the window's thread, as the player's scan worker does; it is
    // restarted whenever it ends so the whole measurement overlaps a scan.
    std::thread scanner([&] {
        while (!stop.load()) {
            std::vector<std::string> found;
            ScanFolder(root.string(), found);
        }
    });
    MeasureKeys(state, p);
    stop.store(true);
    scanner.join();
}
BENCHMARK(BM_KeyWhileFolderIsScanned)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
