// Choosing the entry after the current one, and the target of a move by tracks.
#include "playlist/next_entry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace corvellum::test {
namespace {

Playlist ListOf(int count, int current) {
    Playlist playlist;
    for (int i = 0; i < count; ++i) playlist.entries.push_back("/music/" + std::to_string(i));
    playlist.currentIndex = current;
    return playlist;
}

// Hands out the given numbers in turn, then keeps repeating the last one.
RandomSource Scripted(std::vector<std::uint32_t> numbers) {
    auto at = std::make_shared<std::size_t>(0);
    return [numbers, at] {
        const std::uint32_t value = numbers[std::min(*at, numbers.size() - 1)];
        ++*at;
        return value;
    };
}

struct NextCase {
    const char* name;
    int count;
    int current;
    int repeatMode;
    bool shuffle;
    std::optional<int> expected;
};

TEST(ChooseNextEntry, FollowsRepeatAndShuffleRules) {
    const NextCase cases[] = {
        {"empty list", 0, -1, 2, true, std::nullopt},
        {"nothing current starts at the first", 3, -1, 0, false, 0},
        {"middle goes on", 3, 1, 0, false, 2},
        {"end without repeat stops", 3, 2, 0, false, std::nullopt},
        {"end with repeat all wraps", 3, 2, 2, false, 0},
        {"repeat track replays", 3, 1, 1, false, 1},
        {"repeat track wins over shuffle", 3, 1, 1, true, 1},
        {"repeat track without current goes on", 3, -1, 1, false, 0},
        {"shuffle with one entry stops", 1, 0, 0, true, std::nullopt},
        {"shuffle with one entry and repeat all replays", 1, 0, 2, true, 0},
    };
    for (const NextCase& c : cases) {
        const std::optional<int> next =
            ChooseNextEntry(ListOf(c.count, c.current), {c.repeatMode, c.shuffle}, Scripted({0}));
        EXPECT_EQ(next, c.expected) << c.name;
    }
}

TEST(ChooseNextEntry, ShuffleDrawsAgainUntilTheEntryDiffers) {
    // 4 % 3 and 7 % 3 are the current entry 1; 11 % 3 is 2.
    EXPECT_EQ(ChooseNextEntry(ListOf(3, 1), {0, true}, Scripted({4, 7, 11})), 2);
    // Shuffle never ends the list, even from the last entry without repeat.
    EXPECT_EQ(ChooseNextEntry(ListOf(3, 2), {0, true}, Scripted({3})), 0);
}

TEST(ChooseNextEntry, ClockSeededShuffleReachesEveryOtherEntry) {
    const RandomSource random = ClockSeededRandom();
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const std::optional<int> next = ChooseNextEntry(ListOf(5, 3), {0, true}, random);
        ASSERT_TRUE(next.has_value());
        ASSERT_NE(*next, 3);
        seen.insert(*next);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 4}));
}

TEST(ClockSeededRandom, TwoRunsDrawDifferentSequences) {
    const RandomSource first = ClockSeededRandom();
    const RandomSource second = ClockSeededRandom();
    std::vector<std::uint32_t> a, b;
    for (int i = 0; i < 8; ++i) {
        a.push_back(first());
        b.push_back(second());
    }
    EXPECT_NE(a, b);
}

TEST(MoveByTracksTarget, ClampsToTheListAndSkipsTheCurrentEntry) {
    struct Case {
        int count, current, move;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {0, -1, 1, std::nullopt},
        {5, 2, 1, 3},
        {5, 2, -10, 0},
        {5, 2, 10, 4},
        {5, 4, 5, std::nullopt},
        {5, 0, -1, std::nullopt},
        {5, -1, 1, 0},
        {5, 1, 2147483647, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveByTracksTarget(ListOf(c.count, c.current), c.move), c.expected)
            << c.count << " entries, at " << c.current << ", by " << c.move;
    }
}

}  // namespace
}  // namespace corvellum::test
