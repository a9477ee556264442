// What the engine reports back: the end of a stream, and the announcement when a new entry
// starts.
#include "playback/media_openers.h"
#include "playback/playback_release.h"
#include "playback/tag_channel.h"
#include "player_fixture.h"

namespace corvellum::test {
namespace {

using namespace std::chrono_literals;

// Each case sets auto-advance and repeat mode, lets a short tone end, and records the start flag
// passed to the nextEntry hook.
TEST_F(PlayerTest, EndOfStreamAsksThePlaylistForTheNextEntry) {
    // Fast output lets a 0.3-second tone reach its end almost at once.
    StartOutput(/*fast=*/true);
    const std::string path = WriteTone("short.wav", 0.3);
    std::vector<bool> starts;
    ctx_.hooks.nextEntry = [&](bool start) { starts.push_back(start); };

    struct Case {
        bool autoAdvance;
        int repeatMode;
        bool start;  // false: the next entry is loaded paused
    };
    // Only when auto-advance is off and the repeat mode is 0 is the next entry loaded paused;
    // repeat modes 1 and 2 start it even without auto-advance.
    const Case cases[] = {{true, 0, true}, {false, 0, false}, {false, 1, true}, {false, 2, true}};
    for (const Case& c : cases) {
        ctx_.settings.playback.autoAdvance = c.autoAdvance;
        ctx_.settings.playback.repeatMode = c.repeatMode;
        starts.clear();
        ASSERT_TRUE(PlayerOpenFile(ctx_, path));
        // The end notice arrives as a task on the dispatcher, and the hook runs only when
        // runPending processes that task.
        ASSERT_TRUE(dispatcher_.waitForTask(5s));
        dispatcher_.runPending();
        EXPECT_EQ(starts, std::vector<bool>{c.start})
            << "AutoAdvance " << c.autoAdvance << ", RepeatMode " << c.repeatMode;
    }
}

// The notice is posted for a stream that ReleasePlayback then removes, so running it later must
// not advance the playlist.
TEST_F(PlayerTest, EndOfAStreamThatWasReplacedIsIgnored) {
    StartOutput(/*fast=*/true);
    int calls = 0;
    ctx_.hooks.nextEntry = [&](bool) { ++calls; };
    ASSERT_TRUE(PlayerOpenFile(ctx_, WriteTone("short.wav", 0.3)));
    ASSERT_TRUE(dispatcher_.waitForTask(5s));
    ReleasePlayback(ctx_);  // the user moved on before the notice was handled
    dispatcher_.runPending();
    EXPECT_EQ(calls, 0);
}

// The announcement uses "artist - title" from the tags and falls back to the file name when there
// are no tags.
TEST_F(PlayerTest, TrackChangeNamesArtistAndTitleElseTheFileName) {
    StartOutput();
    const auto tagged = dir_ / "tagged.flac";
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-metadata",
                           "title=Morning Song", "-metadata", "artist=The Band", tagged.string()}));
    const std::string bare = WriteTone("bare tone.wav", 1.0);
    SetPlaylist({tagged.string(), bare});

    ASSERT_TRUE(PlayerOpenEntry(ctx_, 0));
    AnnounceTrackChange(ctx_);
    EXPECT_EQ(PlayerTitleText(ctx_), "The Band - Morning Song");
    ASSERT_TRUE(PlayerOpenEntry(ctx_, 1));
    AnnounceTrackChange(ctx_);
    EXPECT_EQ(announcer_.texts(),
              (std::vector<std::string>{"The Band - Morning Song", "bare tone.wav"}));
    // The title field shows "No title" for the untagged file even though its announcement used the
    // file name.
    EXPECT_EQ(ShownPlayerTagField(ctx_, TagField::Title), "No title");

    ReleasePlayback(ctx_);
    // Releasing playback resets the title text.
    EXPECT_EQ(PlayerTitleText(ctx_), "Nothing playing");
}

}  // namespace
}  // namespace corvellum::test
