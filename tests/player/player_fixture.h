// Shared set-up for the player tests: a context wired to recording fakes, the engine on the
// "null" device, and tone files written on demand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/tempo_registry.h"
#include "common/announcer.h"
#include "common/dispatcher.h"
#include "i18n/translate.h"
#include "playback/audio_output.h"
#include "playback/player_context.h"
#include "support/queue_dispatcher.h"
#include "support/recording_ui_port.h"
#include "support/temp_dir.h"
#include "support/wav_audio.h"

namespace corvellum::test {

class RecordingAnnouncer : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool interrupt) override {
        std::lock_guard lock(mutex_);
        texts_.emplace_back(text);
        interrupts_.push_back(interrupt);
    }
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    std::string last() const {
        std::lock_guard lock(mutex_);
        return texts_.empty() ? std::string() : texts_.back();
    }
    bool allInterrupt() const {
        std::lock_guard lock(mutex_);
        for (bool flag : interrupts_) {
            if (!flag) return false;
        }
        return true;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        texts_.clear();
        interrupts_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<bool> interrupts_;
};

// The video engine of a build that cannot load its library.
class UnavailableVideo : public VideoPort {
  public:
    explicit UnavailableVideo(std::string reason) : reason_(std::move(reason)) {}
    bool isAvailable() override { return false; }
    std::string loadError() override { return reason_; }
    bool isInitialized() override { return false; }
    bool initialize() override { return false; }
    bool loadFile(const std::string&) override { return false; }
    bool loadUrl(const std::string&) override { return false; }
    void setVolume(float) override {}
    void setMuted(bool) override {}
    void pause() override {}
    void resume() override {}
    void togglePause() override {}
    void stop() override {}
    void seekRelative(double) override {}
    void seekAbsolute(double) override {}
    double position() override { return 0; }

  private:
    std::string reason_;
};

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static const bool built = [] {
            BuildStringTable();
            return true;
        }();
        (void)built;
        SetLanguage("en");
        ctx_.settings.advanced.bufferSize = 100;
        ctx_.settings.advanced.updatePeriod = 20;
        ctx_.settings.playback.deviceName = "null";
        ctx_.announcer = &announcer_;
        ctx_.ui = &ui_;
        ctx_.dispatcher = &dispatcher_;
        ctx_.hooks.refreshTitle = [this] { ++titleRefreshes_; };
    }

    void TearDown() override {
        ShutDownAudioOutput(ctx_);
        DiscardTempoProcessor();
        SetTempoProcessorFactory({});
    }

    // Real time unless fast: positions then stay where the test puts them.
    void StartOutput(bool fast = false) {
        AudioOutputOptions options;
        options.fastAsPossible = fast;
        ASSERT_TRUE(InitAudioOutput(ctx_, options)) << engine::LastError();
    }

    std::string WriteTone(const std::string& name, double seconds, int rate = 8000) {
        const auto path = dir_ / name;
        EXPECT_TRUE(WriteWav(path, MakeTone(440, seconds, rate, 1), false));
        return path.string();
    }

    // The playlist holds just these entries, none of them current yet.
    void SetPlaylist(std::vector<std::string> entries) {
        ctx_.playlist.entries = std::move(entries);
        ctx_.playlist.currentIndex = -1;
    }

    // What the volume makes of the stream: the volume attribute (the squared volume under
    // LegacyVolume, else 1) times the linear gain (the squared volume otherwise, else 1).
    double Volume() {
        float value = -1, gain = -1;
        engine::GetAttribute(ctx_.state.playStream, engine::Attribute::kVolume, &value);
        engine::GetAttribute(ctx_.state.playStream, engine::Attribute::kGain, &gain);
        return double(value) * gain;
    }

    TempDir dir_;
    RecordingAnnouncer announcer_;
    RecordingUiPort ui_;
    QueueDispatcher dispatcher_;
    PlayerContext ctx_;
    int titleRefreshes_ = 0;
};

}  // namespace corvellum::test
