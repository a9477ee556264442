// Loading impulse responses on the loader thread: the result arrives through the dispatcher,
// the previous response plays on meanwhile, a newer request supersedes an older one, and the
// loader can be dropped while a large file loads.
#include "audio/impulse_response_loader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "impulse_response_files.h"
#include "support/queue_dispatcher.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

constexpr int kRate = test::kIrRate;
constexpr int kLag = ConvolutionReverb::kPartitionSize;

using test::WriteIr;

using test::QueueDispatcher;

struct Outcome {
    int calls = 0;
    bool loaded = false;
    std::string path;
};

// Runs posted tasks until the loader is idle and its last result has been handled.
void Settle(ImpulseResponseLoader& loader, QueueDispatcher& ui) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(loader.busy());
    ui.runPending();
}

// The gain the response applies at tap 0, read through the running procedure.
float FirstTap(ConvolutionReverb& conv) {
    std::vector<float> x(2 * 2 * kLag, 0.0f);
    x[0] = x[1] = 1.0f;
    conv.prepareConvolver(kRate);
    for (int i = 0; i < 2 * kLag; i += 256) conv.process(x.data() + 2 * i, 256, 2, kRate);
    return x[2 * kLag];
}

class ImpulseResponseLoading : public ::testing::Test {
  protected:
    test::TempDir dir;
    QueueDispatcher ui;
    ConvolutionReverb conv;
    std::string path(const char* name) { return (dir / name).string(); }
    void SetUp() override { conv.setMix(100); }
};

TEST_F(ImpulseResponseLoading, ResultArrivesOnlyThroughTheDispatcher) {
    WriteIr(dir / "half.wav", {0.5f}, 1);
    ImpulseResponseLoader loader(conv, &ui);
    Outcome out;
    const auto generation = loader.load(path("half.wav"), [&](bool ok, const std::string& p) {
        ++out.calls;
        out.loaded = ok;
        out.path = p;
    });
    EXPECT_EQ(generation, loader.generation());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(out.calls, 0);  // nothing runs on the loader thread
    EXPECT_EQ(ui.runPending(), 1);
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.loaded);
    EXPECT_EQ(out.path, path("half.wav"));
    EXPECT_EQ(conv.irPath(), path("half.wav"));
    EXPECT_NEAR(FirstTap(conv), 0.5f, 1e-5);
}

TEST_F(ImpulseResponseLoading, UnreadableFileReportsFailureAndKeepsThePreviousResponse) {
    WriteIr(dir / "good.wav", {0.25f}, 1);
    {
        std::ofstream junk(dir / "junk.wav");
        junk << "not a sound file";
    }
    ImpulseResponseLoader loader(conv, &ui);
    loader.load(path("good.wav"));
    Settle(loader, ui);
    for (const char* bad : {"junk.wav", "missing.wav"}) {
        Outcome out;
        loader.load(path(bad), [&](bool ok, const std::string&) {
            ++out.calls;
            out.loaded = ok;
        });
        Settle(loader, ui);
        EXPECT_EQ(out.calls, 1) << bad;
        EXPECT_FALSE(out.loaded) << bad;
        EXPECT_EQ(conv.irPath(), path("good.wav")) << bad;
        EXPECT_NEAR(FirstTap(conv), 0.25f, 1e-5) << bad;
    }
}

TEST_F(ImpulseResponseLoading, NewerRequestSupersedesOlderOnes) {
    WriteIr(dir / "a.wav", {0.5f}, 1);
    WriteIr(dir / "b.wav", {0.125f}, 1);
    ImpulseResponseLoader loader(conv, &ui);
    std::vector<std::string> reported;
    auto record = [&](bool, const std::string& p) { reported.push_back(p); };
    for (int i = 0; i < 20; ++i) loader.load(path(i % 2 ? "b.wav" : "a.wav"), record);
    loader.load(path("a.wav"), record);
    Settle(loader, ui);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], path("a.wav"));
    EXPECT_EQ(conv.irPath(), path("a.wav"));
    EXPECT_NEAR(FirstTap(conv), 0.5f, 1e-5);

    // A result already posted is dropped when a newer request follows it.
    loader.load(path("b.wav"), record);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loader.cancel();
    ui.runPending();
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ImpulseResponseLoading, PreviousResponsePlaysWhileLoadingAndSwapsBetweenBlocks) {
    WriteIr(dir / "a.wav", {1.0f}, 1);
    std::vector<float> b(3000, 0.0f);
    b[0] = 0.5f;
    WriteIr(dir / "b.wav", b, 1);
    ImpulseResponseLoader loader(conv, &ui);
    loader.load(path("a.wav"));
    Settle(loader, ui);
    std::atomic<bool> stop{false};
    std::atomic<bool> badOutput{false};
    // The wet output is 1 or 0.5 at the impulses (a or b), 0 elsewhere.
    std::thread audio = test::PlayImpulseTrain(conv, stop, badOutput);
    for (int i = 0; i < 50; ++i) {
        loader.load(path(i % 2 ? "a.wav" : "b.wav"));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    Settle(loader, ui);
    stop = true;
    audio.join();
    EXPECT_FALSE(badOutput.load());
    EXPECT_EQ(conv.irPath(), path("a.wav"));
}

TEST_F(ImpulseResponseLoading, DroppingTheLoaderCancelsALargeLoad) {
    // 4 M stereo frames (32 MB of floats): long enough to be cut short.
    const std::vector<float> big(2u * 4 * 1024 * 1024, 0.001f);
    WriteIr(dir / "big.wav", big, 2);
    WriteIr(dir / "small.wav", {0.5f}, 1);
    int calls = 0;
    {
        ImpulseResponseLoader loader(conv, &ui);
        loader.load(path("small.wav"));
        Settle(loader, ui);
        loader.load(path("big.wav"), [&](bool, const std::string&) { ++calls; });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }  // cancels and joins
    ui.runPending();
    EXPECT_EQ(calls, 0);
    // Either the load was cut short or it finished before the close; never a half response.
    EXPECT_TRUE(conv.irPath() == path("small.wav") || conv.irPath() == path("big.wav"));
    if (conv.irPath() == path("small.wav")) EXPECT_NEAR(FirstTap(conv), 0.5f, 1e-5);
}

}  // namespace
}  // namespace corvellum
