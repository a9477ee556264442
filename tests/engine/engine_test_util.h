// Shared set-up for the engine tests: output to a "file:" device in fast mode, and waits.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/engine.h"
#include "support/temp_dir.h"
#include "support/wav_audio.h"

namespace corvellum::engine::test {

class EngineTest : public ::testing::Test {
  protected:
    void TearDown() override { FreeOutput(); }

    // Starts the output writing to out.wav as fast as the engine produces.
    void StartFileOutput(bool fast = true) {
        OutputConfig config;
        config.fastAsPossible = fast;
        config.bufferMs = 200;
        config.updatePeriodMs = 20;
        ASSERT_TRUE(InitOutputByName("file:" + outPath().string(), config)) << LastError();
    }

    std::filesystem::path outPath() const { return dir_ / "out.wav"; }

    // Ends the output so the file is complete, then reads it.
    corvellum::test::Audio StopAndReadOutput() {
        FreeOutput();
        corvellum::test::Audio out;
        EXPECT_TRUE(corvellum::test::ReadWav(outPath(), &out));
        return out;
    }

    template <typename Done>
    static bool WaitFor(Done done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    static bool WaitUntilStopped(Handle stream, double seconds = 10) {
        return WaitFor([stream] { return IsActive(stream) == ActiveState::kStopped; }, seconds);
    }

    // The end callbacks run on the update thread just after the stream shows as stopped.
    static bool WaitForEnd(const std::atomic<int>& ends, double seconds = 2) {
        return WaitFor([&ends] { return ends.load() > 0; }, seconds);
    }

    std::filesystem::path writeWav(const std::string& name, const corvellum::test::Audio& audio,
                                   bool float32 = true) {
        auto path = dir_ / name;
        EXPECT_TRUE(corvellum::test::WriteWav(path, audio, float32));
        return path;
    }

    corvellum::test::TempDir dir_;
};

}  // namespace corvellum::engine::test
