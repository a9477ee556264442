// The player fixture with the playlist model installed, and files that cannot be played.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../player/player_fixture.h"
#include "playback/playlist_play.h"

namespace corvellum::test {

class PlaylistPlayTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        player_ = std::make_unique<PlaylistPlayer>(ctx_, [this] { return NextDraw(); });
        InstallPlaylistHooks(*player_);
        player_->hooks.entryStarted = [this](int index) { started_.push_back(index); };
        ctx_.hooks.saveSettings = [this] { ++settingsSaves_; };
    }

    // Named like audio, holding no audio: the engine refuses it.
    std::string WriteBroken(const std::string& name) {
        const auto path = dir_ / name;
        WriteFile(path, "not audio at all");
        return path.string();
    }

    std::vector<std::string> Tones(int count, const std::string& prefix, double seconds = 2.0) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(WriteTone(prefix + std::to_string(i) + ".wav", seconds));
        }
        return paths;
    }

    bool IsPlaying() const {
        return ctx_.state.playStream != 0 &&
               engine::IsActive(ctx_.state.playStream) == engine::ActiveState::kPlaying;
    }

    // Scripted shuffle draws, handed out in turn; 0 once they run out.
    std::uint32_t NextDraw() {
        if (draws_.empty()) return 0;
        const std::uint32_t value = draws_.front();
        draws_.erase(draws_.begin());
        return value;
    }

    std::unique_ptr<PlaylistPlayer> player_;
    std::vector<std::uint32_t> draws_;
    std::vector<int> started_;
    int settingsSaves_ = 0;
};

}  // namespace corvellum::test
