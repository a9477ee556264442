// The message history and the where-am-I sentence, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/translate.h"
#include "shell/message_history.h"
#include "shell/where_am_i.h"

namespace corvellum {
namespace {

// Clock whose time moves only when the test writes `now`, so every age the history computes is an
// exact, known difference.
class HandClock final : public Clock {
  public:
    std::uint64_t nowMs() const override { return now; }
    std::uint64_t now = 1'000'000;
};

// Speech layer that always succeeds and records each text passed to `say` in call order, ignoring
// the second flag, so a test can see exactly what reached it.
class SpokenKit final : public SpeechKit {
  public:
    bool say(std::string_view text, bool) override {
        said.emplace_back(text);
        return true;
    }
    bool stopSpeech() override { return true; }
    std::vector<std::string> said;
};

class MessagesTest : public ::testing::Test {
  protected:
    // The string table is built once for the whole suite, not per test.
    static void SetUpTestSuite() { BuildStringTable(); }
    // Several tests switch to French; resetting here keeps a later test from reading French text.
    void TearDown() override { SetLanguage("en"); }
    HandClock clock;
};

// 130 adds, with the clock stepping 1000 ms after each, overflow the cap of 100; the oldest 30 are
// dropped, so the first kept is message 31 (130 - 100 + 1).
TEST_F(MessagesTest, HistoryKeepsTheLastHundredInOrder) {
    MessageHistory history(clock);
    // On an empty history, both the newest text and browsing back give the same placeholder.
    EXPECT_EQ(history.last(), "No messages");
    EXPECT_EQ(history.back(), "No messages");
    for (int i = 1; i <= 130; ++i) {
        history.add("message " + std::to_string(i));
        clock.now += 1000;
    }
    // An empty text is ignored, so the count stays at 100.
    history.add("");  // nothing said, nothing kept
    ASSERT_EQ(history.entries().size(), 100u);
    EXPECT_EQ(history.entries().front().text, "message 31");
    EXPECT_EQ(history.entries().back().text, "message 130");
    EXPECT_EQ(history.last(), "message 130");
    // Each timestamp must be strictly greater than the one before it, because the clock moved
    // between adds.
    for (std::size_t i = 1; i < history.entries().size(); ++i) {
        EXPECT_LT(history.entries()[i - 1].atMs, history.entries()[i].atMs);
    }
}

// Timeline: Shuffle at t, Volume at t+180 s, Paused at t+310 s, read at t+312 s. Volume is 132 s
// old and reads "2 minutes", Shuffle is 312 s old and reads "5 minutes", so minutes are whole and
// rounded down.
TEST_F(MessagesTest, BrowsingSaysAgesAndStopsAtBothEnds) {
    MessageHistory history(clock);
    history.add("Shuffle on");
    clock.now += 3 * 60'000;
    history.add("Volume 80%");
    clock.now += 2 * 60'000 + 10'000;
    history.add("Paused");
    clock.now += 2'000;

    // `current` gives the text at the browse position without an age and does not move; `back` and
    // `forward` move one step and prefix the age.
    EXPECT_EQ(history.current(), "Paused");
    EXPECT_EQ(history.back(), "2 minutes ago: Volume 80%");
    EXPECT_EQ(history.current(), "Volume 80%");
    EXPECT_EQ(history.back(), "5 minutes ago: Shuffle on");
    // At the oldest end, `back` stays put and repeats the oldest entry behind a "No older
    // messages" prefix; `forward` does the same at the newest end.
    EXPECT_EQ(history.back(), "No older messages, 5 minutes ago: Shuffle on");
    EXPECT_EQ(history.forward(), "2 minutes ago: Volume 80%");
    EXPECT_EQ(history.forward(), "just now: Paused");
    EXPECT_EQ(history.forward(), "No newer messages, just now: Paused");

    // A new message puts browsing back on the newest.
    history.back();
    history.add("Stopped");
    EXPECT_EQ(history.current(), "Stopped");
    EXPECT_EQ(history.back(), "just now: Paused");
}

// Each case is checked in both languages: below 5000 ms the age reads "just now", and 119 999 ms
// is still "1 minute", so partial minutes are cut off.
TEST_F(MessagesTest, AgeTexts) {
    const struct {
        std::uint64_t ms;
        const char* en;
        const char* fr;
    } cases[] = {
        {0, "just now", "à l'instant"},
        {4'999, "just now", "à l'instant"},
        {5'000, "5 seconds ago", "il y a 5 secondes"},
        {60'000, "1 minute ago", "il y a 1 minute"},
        {119'999, "1 minute ago", "il y a 1 minute"},
        {59 * 60'000, "59 minutes ago", "il y a 59 minutes"},
        {3 * 3'600'000, "3 hours ago", "il y a 3 heures"},
    };
    for (const auto& c : cases) {
        SetLanguage("en");
        EXPECT_EQ(MessageAgeText(c.ms), c.en) << c.ms;
        SetLanguage("fr");
        EXPECT_EQ(MessageAgeText(c.ms), c.fr) << c.ms;
    }
    // The loop left the language on French, so this text is French; with one entry, the first
    // `back` already reports the oldest end, and 120 000 ms gives "2 minutes".
    MessageHistory history(clock);
    history.add("Volume 80 %");
    clock.now += 120'000;
    EXPECT_EQ(history.back(), "Aucun message plus ancien, il y a 2 minutes : Volume 80 %");
}

// The kit forwards each `say` to the wrapped speech and records it in its history; `replay` speaks
// a given text without adding it.
TEST_F(MessagesTest, TheKitRecordsWhatIsSaidButNotWhatIsReplayed) {
    SpokenKit speech;
    HistorySpeechKit kit(speech, clock);
    kit.say("Volume 98%", true);
    kit.say("Repeat all", true);
    // `back` moves from "Repeat all" to "Volume 98%" and returns the aged text, which `replay`
    // then speaks as given.
    kit.replay(kit.history().back());
    EXPECT_EQ(speech.said,
              (std::vector<std::string>{"Volume 98%", "Repeat all", "just now: Volume 98%"}));
    ASSERT_EQ(kit.history().entries().size(), 2u);
    // Browsing stayed where it was: the replay did not become the newest message.
    EXPECT_EQ(kit.history().current(), "Volume 98%");
}

// Base inputs for a playing file: 83 s is 1:23 and 545 s is 9:05.
WhereAmIInputs PlayingFile() {
    WhereAmIInputs in;
    in.state = WhereState::kPlaying;
    in.title = "Miles Davis - So What";
    in.elapsed = 83;
    in.total = 545;
    in.track = 3;
    in.trackCount = 12;
    return in;
}

// Each part appears only when its input is set. The live stream shows "live" in place of a time,
// so its 3600 s never appears. 3725 s is 1:02:05, and 36000 s is 10:00:00. French uses a decimal
// comma and a space before % and colons.
TEST_F(MessagesTest, WhereAmISaysOnlyWhatApplies) {
    WhereAmIInputs stream;
    stream.state = WhereState::kPlaying;
    stream.title = "Radio Swiss Jazz - Chet Baker - Alone Together";
    stream.live = true;
    stream.elapsed = 3600;
    stream.track = 1;
    stream.trackCount = 1;
    stream.recording = true;

    WhereAmIInputs chapters;
    chapters.state = WhereState::kPaused;
    chapters.title = "The Long Book";
    chapters.elapsed = 3725;
    chapters.total = 36000;
    chapters.track = 1;
    chapters.trackCount = 4;
    chapters.chapter = "Chapter 7: The Storm";
    chapters.tempoPercent = 50;
    chapters.effectsOn = {"Echo", "Compressor"};
    chapters.sleepMinutes = 12;

    WhereAmIInputs shifted = PlayingFile();
    shifted.pitchSemitones = -2;
    shifted.rate = 1.25f;
    shifted.sleepAtTrackEnd = true;

    const struct {
        const char* what;
        WhereAmIInputs in;
        const char* en;
        const char* fr;
    } cases[] = {
        {"nothing open", WhereAmIInputs{}, "Stopped", "Arrêté"},
        {"file", PlayingFile(), "Playing, Miles Davis - So What, 1:23 of 9:05, track 3 of 12",
         "Lecture, Miles Davis - So What, 1:23 sur 9:05, piste 3 sur 12"},
        {"live stream", stream,
         "Playing, Radio Swiss Jazz - Chet Baker - Alone Together, live, track 1 of 1, recording",
         "Lecture, Radio Swiss Jazz - Chet Baker - Alone Together, en direct, piste 1 sur 1, "
         "enregistrement"},
        {"paused chapter file", chapters,
         "Paused, The Long Book, 1:02:05 of 10:00:00, track 1 of 4, Chapter 7: The Storm, "
         "tempo +50%, effects: Echo, Compressor, sleep timer 12 minutes",
         "En pause, The Long Book, 1:02:05 sur 10:00:00, piste 1 sur 4, Chapter 7: The Storm, "
         "tempo +50 %, effets : Echo, Compressor, mise en veille dans 12 minutes"},
        {"pitch and rate", shifted,
         "Playing, Miles Davis - So What, 1:23 of 9:05, track 3 of 12, pitch -2 semitones, "
         "rate 1.25, sleep timer at end of track",
         "Lecture, Miles Davis - So What, 1:23 sur 9:05, piste 3 sur 12, hauteur -2 demi-tons, "
         "vitesse 1,25, mise en veille en fin de piste"},
    };
    for (const auto& c : cases) {
        SetLanguage("en");
        EXPECT_EQ(WhereAmIText(c.in), c.en) << c.what;
        SetLanguage("fr");
        EXPECT_EQ(WhereAmIText(c.in), c.fr) << c.what;
    }
}

// 10 900 - 10 000 = 900 ms is within a second, so that press counts as the second. 11 000 comes
// only 100 ms later but starts a new pair, and 12 500 is 1500 ms after it.
TEST_F(MessagesTest, SecondPressWithinASecondSpellsThePath) {
    DoublePress press;
    EXPECT_FALSE(press.press(10'000));
    EXPECT_TRUE(press.press(10'900));
    // The pair is used up: a third quick press is a first one again.
    EXPECT_FALSE(press.press(11'000));
    EXPECT_FALSE(press.press(12'500));

    // Punctuation and spaces become words, and letters and digits are read one by one ("mp3"
    // becomes "m p 3"); accented letters stay whole.
    EXPECT_EQ(SpelledOut("/a b.mp3"), "slash a space b dot m p 3");
    EXPECT_EQ(SpelledOut("é/ü"), "é slash ü");
    // The words for punctuation follow the current language.
    SetLanguage("fr");
    EXPECT_EQ(SpelledOut("x:/"), "x deux-points barre oblique");
}

}  // namespace
}  // namespace corvellum
