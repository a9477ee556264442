// Gapless playback through the playlist: the next entry is opened ahead and continues the
// playing stream; the player takes it over when it is heard, with the usual announcement and
// position save, and a user command or a rule that forbids it leaves the usual path.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "playback/gapless_ahead.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "playlist_play_fixture.h"
#include "storage/database.h"
#include "storage/database_positions.h"
#include "support/run_ffmpeg.h"
#include "support/sine_fit.h"

namespace corvellum::test {
namespace {

constexpr double kHz = 441.0;

Audio SinePiece(int rate, int channels, std::int64_t first, std::int64_t count) {
    return corvellum::test::SinePiece(rate, channels, first, count, kHz, 0.5, 1.0);
}

// Records what was said and, for each text, what the database held for one path then.
class OrderAnnouncer : public RecordingAnnouncer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool interrupt) override {
        RecordingAnnouncer::announce(text, interrupt);
        if (database != nullptr) savedThen.push_back(LoadPosition(*database, watched));
    }
    Database* database = nullptr;
    std::string watched;
    std::vector<double> savedThen;
};

class GaplessPlayTest : public PlaylistPlayTest {
  protected:
    void SetUp() override {
        PlaylistPlayTest::SetUp();
        ctx_.announcer = &order_;
        ctx_.settings.speech.trackChange = true;
    }

    std::string outPath() const { return (dir_ / "out.wav").string(); }

    // Real time, so that the status ticks come before the end as they do in the window.
    void StartFileOutput() {
        ::setenv("CORVELLUM_AUDIO_DEVICE", ("file:" + outPath()).c_str(), 1);
        ctx_.settings.playback.deviceName = "";
        StartOutput(false);
        ::unsetenv("CORVELLUM_AUDIO_DEVICE");
    }

    // Runs the window's queue and the status tick until `done` or the time is up.
    template <typename Done>
    bool RunUntil(Done done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            dispatcher_.runPending();
            GaplessTick(*player_);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    bool Ended() {
        return ctx_.state.playStream == 0 ||
               engine::IsActive(ctx_.state.playStream) == engine::ActiveState::kStopped;
    }

    std::string WriteAudio(const std::string& name, const Audio& audio) {
        const auto path = dir_ / name;
        EXPECT_TRUE(WriteWav(path, audio, true));
        return path.string();
    }

    OrderAnnouncer order_;
};

// At neutral settings the stretcher is out of the path, so the join must be exact: nothing
// missing, nothing added and no click, where reopening the next entry at the end leaves a gap of
// at least one update period.
TEST_F(GaplessPlayTest, TwoHalvesOfOneSineJoinWithoutAGapAcrossRateAndChannelChange) {
    StartFileOutput();
    // The halves meet at 54/100 s, a frame boundary at both rates.
    const std::int64_t n1 = 44100 * 54 / 100, first2 = 48000 * 54 / 100, n2 = 48000;
    const std::string a = WriteAudio("a.wav", SinePiece(44100, 2, 0, n1));
    const std::string b = WriteAudio("b.wav", SinePiece(48000, 1, first2, n2));
    SetPlaylist({a, b});
    ctx_.hooks.playEntry(0, true);
    ASSERT_NE(ctx_.state.playStream, 0u);
    const engine::Handle stream = ctx_.state.playStream;
    ASSERT_TRUE(RunUntil([&] { return GaplessQueuedIndex(*player_) == 1; }));
    ASSERT_TRUE(RunUntil([&] { return ctx_.playlist.currentIndex == 1; }));
    // The same stream plays on; the end of the list then stops it.
    EXPECT_EQ(ctx_.state.playStream, stream);
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    dispatcher_.runPending();
    EXPECT_EQ(started_, (std::vector<int>{0, 1}));
    EXPECT_EQ(order_.texts(), (std::vector<std::string>{"a.wav", "b.wav"}));

    ShutDownAudioOutput(ctx_);
    Audio out;
    ASSERT_TRUE(ReadWav(outPath(), &out));
    const std::int64_t junction = std::llround(0.54 * out.sampleRate);
    const Heard h = Measure(out, kHz, junction);
    ASSERT_GE(h.onset, 0) << "nothing was heard";
    EXPECT_NEAR(h.after.amplitude, h.before.amplitude, 0.01);
    // In phase within two frames (a period is 100 frames) and as long as both halves within
    // 2 ms: no gap, no overlap.
    EXPECT_LT(std::abs(h.shiftFrames), 2.0);
    EXPECT_LT(h.worst, 1e-3) << "at output frame " << h.worstAt << " of the tone";
    // No step larger than the tone's own steepest one.
    const double w = 2 * std::numbers::pi * kHz / out.sampleRate;
    EXPECT_LT(h.largestStep, h.before.amplitude * w * 1.1);
    EXPECT_NEAR(double(h.last - h.onset + 1), 1.54 * out.sampleRate, 0.002 * out.sampleRate);
}

// AAC frames are whole blocks of 1024: the encoder primes the first with silence and pads the
// last, and the container says how much of each to leave out. Both must go, or the join gains
// a stretch of padding and a click.
TEST_F(GaplessPlayTest, TwoAacHalvesJoinWithoutTheEncoderDelayOrPadding) {
    StartFileOutput();
    // Neither half is a whole number of AAC frames, so each has padding at its end. The cut is
    // where the tone crosses zero: a lossy coder smears a sudden edge, and the edge of each
    // half must not pass for a click.
    const std::int64_t n1 = 45384, n2 = 42816;
    const std::string a = WriteAudio("a.wav", SinePiece(44100, 2, 0, n1));
    const std::string b = WriteAudio("b.wav", SinePiece(44100, 2, n1, n2));
    const std::string aM4a = (dir_ / "a.m4a").string(), bM4a = (dir_ / "b.m4a").string();
    // The edit list counts in the movie's time scale, milliseconds unless told otherwise: at the
    // audio's rate it states each half's length to the sample.
    for (const auto& [wav, m4a] : {std::pair{a, aM4a}, std::pair{b, bM4a}}) {
        ASSERT_TRUE(RunFfmpeg(
            {"-i", wav, "-c:a", "aac", "-b:a", "192k", "-movie_timescale", "44100", m4a}));
    }
    SetPlaylist({aM4a, bM4a});
    ctx_.hooks.playEntry(0, true);
    ASSERT_NE(ctx_.state.playStream, 0u);
    ASSERT_TRUE(RunUntil([&] { return ctx_.playlist.currentIndex == 1; }));
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    ShutDownAudioOutput(ctx_);

    Audio out;
    ASSERT_TRUE(ReadWav(outPath(), &out));
    ASSERT_EQ(out.sampleRate, 44100);
    const Heard h = Measure(out, kHz, n1);
    ASSERT_GE(h.onset, 0) << "nothing was heard";
    EXPECT_NEAR(h.after.amplitude, h.before.amplitude, 0.01);
    // A lossy coder leaves some noise, most of it where the tone starts from silence, but a
    // frame missing or added still moves the phase.
    EXPECT_LT(std::abs(h.shiftFrames), 0.5);
    EXPECT_LT(h.worst, 0.06) << "at output frame " << h.worstAt << " of the tone";
    // No step much above the tone's own steepest one: the coder's error at the cut is small,
    // a jump into padding or silence is many times that.
    const double w = 2 * std::numbers::pi * kHz / out.sampleRate;
    EXPECT_LT(h.largestStep, h.before.amplitude * w * 1.25);
    // Exactly both halves from the first frame heard to the last.
    EXPECT_NEAR(double(h.last - h.onset + 1), double(n1 + n2), 2.0);
}

TEST_F(GaplessPlayTest, OldEntryPositionIsSavedOnceBeforeTheNewOneIsAnnounced) {
    Database database;
    ASSERT_TRUE(database.open(dir_ / "Corvellum.db"));
    ctx_.database = &database;
    ctx_.settings.playback.rememberPosMinutes = 1;
    StartFileOutput();
    const std::string book = WriteTone("book.wav", 62.0, 2000);
    const std::string song = WriteTone("song.wav", 0.5, 2000);
    order_.database = &database;
    order_.watched = book;
    SetPlaylist({book, song});
    ctx_.hooks.playEntry(0, true);
    PlayerSeekAbsolute(ctx_, 59.0);
    ASSERT_TRUE(RunUntil([&] { return ctx_.playlist.currentIndex == 1; }));
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    dispatcher_.runPending();
    // "book.wav" when it started (nothing saved yet), "song.wav" once, after the save.
    ASSERT_EQ(order_.texts(), (std::vector<std::string>{"book.wav", "song.wav"}));
    EXPECT_EQ(order_.savedThen[0], 0.0);
    EXPECT_NEAR(order_.savedThen[1], 62.0, 0.5);
    EXPECT_EQ(started_, (std::vector<int>{0, 1}));
    ShutDownAudioOutput(ctx_);
    order_.database = nullptr;
    database.close();
}

struct RuleCase {
    const char* name;
    int repeatMode;
    bool autoAdvance;
    bool shuffle;
    int current;
    int queued;  // -1: the change is left to the end of stream
};

class GaplessRuleTest : public GaplessPlayTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(GaplessRuleTest, RepeatAndAdvanceRulesChooseWhatIsQueued) {
    const RuleCase& k = GetParam();
    ctx_.settings.playback.repeatMode = k.repeatMode;
    ctx_.settings.playback.autoAdvance = k.autoAdvance;
    ctx_.settings.playback.shuffle = k.shuffle;
    draws_ = {0, 2};  // with shuffle: 0 is the current entry, drawn again, then 2
    StartOutput(false);
    SetPlaylist(Tones(3, "t", 2.0));
    ctx_.hooks.playEntry(k.current, true);
    // Two seconds long: within the look-ahead from the start.
    RunUntil([&] { return GaplessQueuedIndex(*player_) != -1; }, 1.0);
    EXPECT_EQ(GaplessQueuedIndex(*player_), k.queued);
}

INSTANTIATE_TEST_SUITE_P(Rules, GaplessRuleTest,
                         ::testing::Values(RuleCase{"Following", 0, true, false, 0, 1},
                                           RuleCase{"RepeatTrack", 1, true, false, 1, 1},
                                           RuleCase{"RepeatAllWraps", 2, true, false, 2, 0},
                                           RuleCase{"Shuffle", 0, true, true, 0, 2},
                                           RuleCase{"EndOfList", 0, true, false, 2, -1},
                                           RuleCase{"LoadsPausedAtEnd", 0, false, false, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GaplessPlayTest, UserCommandsDropTheQueuedEntry) {
    StartOutput(false);
    SetPlaylist(Tones(3, "t", 2.0));
    ctx_.hooks.playEntry(0, true);
    ASSERT_TRUE(RunUntil([&] { return GaplessQueuedIndex(*player_) == 1; }));
    // Next plays entry 1 the usual way; the queued copy never takes over.
    ctx_.hooks.nextEntry(true);
    EXPECT_EQ(GaplessQueuedIndex(*player_), -1);
    EXPECT_EQ(ctx_.playlist.currentIndex, 1);
    ASSERT_TRUE(RunUntil([&] { return GaplessQueuedIndex(*player_) == 2; }));
    // Stop: the stream stays open at its start, nothing queued behind it.
    PlayerStop(ctx_);
    RunUntil([&] { return GaplessQueuedIndex(*player_) == -1; }, 1.0);
    EXPECT_EQ(GaplessQueuedIndex(*player_), -1);
    EXPECT_FALSE(engine::HasQueuedProc(ctx_.state.playStream));
    EXPECT_EQ(started_, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace corvellum::test
