// The tones that stand in for announcements: level, shape, and one sound per group.
#include "audio/announcement_tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace corvellum {
namespace {

// Largest absolute sample over both channels of the interleaved buffer; 0 for an empty one.
float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Upward zero crossings of the left channel per second: the tone's pitch.
double CrossingsPerSecond(const std::vector<float>& samples, std::size_t fromFrame,
                          std::size_t frames, int rate) {
    // Reads only even indices, so the buffer is taken as interleaved stereo; crossings between
    // frames fromFrame and fromFrame+frames-1 are scaled to a rate. Example: 70 ms is 3087 frames,
    // and a 523.25 Hz tone gives about 36 crossings, 36 * 44100 / 3087 ≈ 514, inside the 20 Hz
    // tolerance.
    int crossings = 0;
    for (std::size_t i = fromFrame + 1; i < fromFrame + frames; ++i) {
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) ++crossings;
    }
    return crossings * static_cast<double>(rate) / static_cast<double>(frames);
}

TEST(AnnouncementTones, EachGroupHasItsOwnShortClickFreeSound) {
    const AnnouncementGroup groups[] = {
        AnnouncementGroup::kTransport, AnnouncementGroup::kVolumeAndEffects,
        AnnouncementGroup::kTrackChanges, AnnouncementGroup::kStreamTitles,
        AnnouncementGroup::kDownloads};
    std::vector<std::vector<float>> sounds;
    for (AnnouncementGroup group : groups) {
        const std::vector<float> s = AnnouncementToneSamples(group, 44100, 0.4f);
        ASSERT_FALSE(s.empty());
        // An even count means whole stereo frames.
        EXPECT_EQ(s.size() % 2, 0u);
        // Short: a fifth of a second at most.
        EXPECT_LE(s.size() / 2, 44100u / 5);
        EXPECT_NEAR(Peak(s), 0.4f, 0.01f);
        EXPECT_LE(Peak(s), 0.4f);
        // Ramps at both ends.
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        // s[size-2] is the left sample of the last frame, the end of the fade-out.
        EXPECT_LT(std::fabs(s[s.size() - 2]), 0.01f);
        // Every sound must differ, as a whole vector, from each one made before it.
        for (const auto& other : sounds) EXPECT_NE(s, other);
        sounds.push_back(s);
    }
    // kOther is expected to give no sound at all.
    EXPECT_TRUE(AnnouncementToneSamples(AnnouncementGroup::kOther, 44100, 0.4f).empty());
}

TEST(AnnouncementTones, TrackChangesRiseAndStreamTitlesFall) {
    const int rate = 44100;
    const std::vector<float> rise =
        AnnouncementToneSamples(AnnouncementGroup::kTrackChanges, rate, 0.5f);
    const std::vector<float> fall =
        AnnouncementToneSamples(AnnouncementGroup::kStreamTitles, rate, 0.5f);
    // 44100 * 70 / 1000 = 3087 frames. The rising tone must sit near 523.25 Hz for these frames
    // and near 783.99 Hz for all the frames after them. The falling tone must start at the higher
    // pitch.
    const std::size_t first = rate * 70 / 1000;
    EXPECT_NEAR(CrossingsPerSecond(rise, 0, first, rate), 523.25, 20);
    EXPECT_NEAR(CrossingsPerSecond(rise, first, rise.size() / 2 - first, rate), 783.99, 20);
    EXPECT_NEAR(CrossingsPerSecond(fall, 0, first, rate), 783.99, 20);
}

TEST(AnnouncementTones, LevelFollowsTheMusic) {
    // The expected values fit half of the first argument over 100, times the second: the first is
    // capped at 100 (150 gives 0.5) and the second at 1 (3.0 gives the same as 1.0).
    EXPECT_FLOAT_EQ(ToneAmplitude(100, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(ToneAmplitude(50, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(ToneAmplitude(50, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(ToneAmplitude(50, 3.0f), 0.25f);  // amplified music: the tone stays in range
    EXPECT_FLOAT_EQ(ToneAmplitude(0, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ToneAmplitude(150, 1.0f), 0.5f);
}

}  // namespace
}  // namespace corvellum
