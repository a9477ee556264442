// The chapter keys reckon from what the listener hears: Right pressed just before a chapter
// starts goes to that chapter, never the one after. Checked on the recorded output of real-time
// playback, with each chapter a tone of its own.
#include <fstream>
#include <optional>

#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/seek_units.h"
#include "playback/transport.h"
#include "player_fixture.h"

namespace corvellum::test {
namespace {

using namespace std::chrono_literals;

// The chapters' tones, one per 3-second chapter.
constexpr double kChapterHz[] = {440.0, 660.0, 880.0};
constexpr double kChapterSeconds = 3.0;

// The chapter whose tone a window of the recording carries, or none (silence, a join).
std::optional<int> ChapterHeard(const Audio& recorded, std::size_t from, std::size_t frames) {
    Audio window;
    window.sampleRate = recorded.sampleRate;
    window.channels = 1;
    double energy = 0;
    for (std::size_t f = from; f < from + frames && f < recorded.frames(); ++f) {
        const float v = recorded.samples[f * recorded.channels];
        window.samples.push_back(v);
        energy += double(v) * v;
    }
    if (window.samples.empty() || energy / window.samples.size() < 0.001) return std::nullopt;
    const double hz = EstimateFrequency(window);
    for (int i = 0; i < 3; ++i) {
        if (std::abs(hz - kChapterHz[i]) < 30) return i;
    }
    return std::nullopt;
}

class ChapterHeardTest : public PlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChapterHeardTest, RightJustBeforeAChapterGoesToThatChapter) {
    const std::string name = GetParam();
    const auto meta = dir_ / "chapters.txt";
    std::ofstream(meta) << ";FFMETADATA1\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=One\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\ntitle=Two\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6000\nEND=9000\ntitle=Three\n";
    const std::string book = (dir_ / name).string();
    std::vector<std::string> args = {"-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:duration=3",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=660:duration=3",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=880:duration=3",
                                     "-i",
                                     meta.string(),
                                     "-filter_complex",
                                     "[0:a][1:a][2:a]concat=n=3:v=0:a=1[a]",
                                     "-map",
                                     "[a]",
                                     "-ar",
                                     "44100"};
    if (name.ends_with(".mp3")) {
        // ID3 CHAP frames.
        args.insert(args.end(), {"-map_chapters", "3"});
    } else {
        // Vorbis CHAPTERnn comments.
        args.insert(args.end(),
                    {"-metadata", "CHAPTER001=00:00:00.000", "-metadata", "CHAPTER001NAME=One",
                     "-metadata", "CHAPTER002=00:00:03.000", "-metadata", "CHAPTER002NAME=Two",
                     "-metadata", "CHAPTER003=00:00:06.000", "-metadata", "CHAPTER003NAME=Three",
                     "-map_chapters", "-1"});
    }
    args.push_back(book);
    ASSERT_TRUE(RunFfmpeg(args));

    const auto recording = dir_ / "heard.wav";
    ::setenv("CORVELLUM_AUDIO_DEVICE", ("file:" + recording.string()).c_str(), 1);
    ctx_.settings.playback.deviceName = "";
    StartOutput();
    ::unsetenv("CORVELLUM_AUDIO_DEVICE");
    ASSERT_TRUE(PlayerOpenFile(ctx_, book)) << engine::LastError();
    ASSERT_EQ(ctx_.state.chapters.size(), 3u);
    ctx_.settings.movement.currentSeek = kChapterSeekUnit;

    // Right 0.3 s before chapter 2 starts, while chapter 1 is what is heard. A machine too busy
    // to catch that moment gets another go.
    double pressedAt = -1;
    for (int attempt = 0; attempt < 4 && pressedAt < 0; ++attempt) {
        PlayerSeekAbsolute(ctx_, 1.5);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (PlayerCurrentPosition(ctx_) < kChapterSeconds - 0.3 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        const double heard = PlayerCurrentPosition(ctx_);
        if (heard >= kChapterSeconds - 0.3 && heard < kChapterSeconds - 0.1) {
            PlayerSeekForward(ctx_);  // Right
            pressedAt = heard;
        }
    }
    ASSERT_GT(pressedAt, 0) << "the moment before the chapter was never caught";
    EXPECT_EQ(announcer_.last(), "Chapter 2: Two");
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), kChapterSeconds, 0.1);
    // Let chapter 2 be heard for a while, then close the recording.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (PlayerCurrentPosition(ctx_) < kChapterSeconds + 1.0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ShutDownAudioOutput(ctx_);

    Audio recorded;
    ASSERT_TRUE(ReadWav(recording, &recorded));
    // The chapters in the order they were heard, each window of 20 ms classified.
    const std::size_t window = std::size_t(recorded.sampleRate) / 50;
    std::vector<int> heardOrder;
    for (std::size_t at = 0; at + window <= recorded.frames(); at += window) {
        const auto chapter = ChapterHeard(recorded, at, window);
        if (chapter && (heardOrder.empty() || heardOrder.back() != *chapter)) {
            heardOrder.push_back(*chapter);
        }
    }
    // Chapter 1 (from each attempt's seek), then chapter 2; chapter 3 never.
    ASSERT_FALSE(heardOrder.empty());
    EXPECT_EQ(heardOrder.back(), 1);
    EXPECT_EQ(std::count(heardOrder.begin(), heardOrder.end(), 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ChapterHeardTest, ::testing::Values("book.mp3", "book.ogg"),
                         [](const auto& info) {
                             const std::string name = info.param;
                             return name.substr(name.find('.') + 1);
                         });

}  // namespace
}  // namespace corvellum::test
