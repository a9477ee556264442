// The operations of each table on an open database.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "database_fixture.h"
#include "storage/database_bookmarks.h"
#include "storage/database_history.h"
#include "storage/database_podcasts.h"
#include "storage/database_positions.h"
#include "storage/database_radio.h"
#include "storage/database_schedule.h"
#include "support/local_time.h"

namespace corvellum::test {
namespace {

// Joins `name:sortOrder` for each record with commas, for any record type that has those two
// fields.
template <typename Record>
std::string Names(const std::vector<Record>& list) {
    std::string out;
    for (const Record& r : list) {
        if (!out.empty()) out += ',';
        out += r.name + ":" + std::to_string(r.sortOrder);
    }
    return out;
}

// An unknown path loads 0.0. A second save for a path replaces its row, and `last_updated` takes
// the pinned clock value at save time; both rows were saved after `now += 60`.
TEST_F(DatabaseTest, PositionsKeepOneRowPerPathWithTheLatestValue) {
    EXPECT_EQ(LoadPosition(db, "/m/never.mp3"), 0.0);
    SavePosition(db, "/m/a.mp3", 10.5);
    now += 60;
    SavePosition(db, "/m/a.mp3", 99.75);
    SavePosition(db, "/m/b.mp3", 0.0);
    EXPECT_DOUBLE_EQ(LoadPosition(db, "/m/a.mp3"), 99.75);
    EXPECT_EQ(LoadPosition(db, "/m/b.mp3"), 0.0);
    EXPECT_EQ(LoadPosition(db, "/M/A.MP3"), 0.0);  // paths compare as exact text
    EXPECT_EQ(query("SELECT path, position, last_updated FROM file_positions ORDER BY path;"),
              "/m/a.mp3|99.75|" + std::to_string(now) + ";/m/b.mp3|0.0|" + std::to_string(now));
}

// Ids increase with each add, and the list is ordered newest first.
TEST_F(DatabaseTest, BookmarksListNewestFirstAndDelete) {
    const int first = AddBookmark(db, "/m/talk.mp3", 3725.4);
    now += 10;
    const int second = AddBookmark(db, "/m/song.flac", 59.9);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);

    auto list = ListBookmarks(db);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, second);
    EXPECT_EQ(list[0].path, "/m/song.flac");
    EXPECT_DOUBLE_EQ(list[0].position, 59.9);
    EXPECT_EQ(list[0].created, now);
    EXPECT_EQ(list[0].label, "song.flac @ 0:59");
    EXPECT_EQ(list[1].label, "talk.mp3 @ 1:02:05");

    EXPECT_TRUE(DeleteBookmark(db, first));
    EXPECT_TRUE(DeleteBookmark(db, 9999));  // no row matched is still a completed statement
    list = ListBookmarks(db);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, second);
}

// The label is the text after the last '/' plus the position cut to whole seconds: 59.9 gives 0:59
// and 3599.99 gives 59:59. Hours appear only from 3600 s on (3725 = 3600 + 120 + 5, giving
// 1:02:05). A path with no '/', or one ending in '/', is shown whole.
TEST(BookmarkLabel, ShowsTheFileNameAndTheWholeSeconds) {
    struct Case {
        const char* path;
        double position;
        const char* label;
    } const cases[] = {
        {"/home/u/Music/talk.mp3", 3725.4, "talk.mp3 @ 1:02:05"},
        {"/m/a.mp3", 59.9, "a.mp3 @ 0:59"},
        {"/m/a.mp3", 3600.0, "a.mp3 @ 1:00:00"},
        {"/m/a.mp3", 3599.99, "a.mp3 @ 59:59"},
        {"/m/a.mp3", 0.0, "a.mp3 @ 0:00"},
        {"plain.ogg", 61.0, "plain.ogg @ 1:01"},
        {"https://radio.example/live/", 5.0, "https://radio.example/live/ @ 0:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BookmarkLabel(c.path, c.position), c.label) << c.path << " " << c.position;
    }
}

// Favorites list by sort order, then by name with ASCII case ignored. New entries get 0 while
// nothing has been reordered.
TEST_F(DatabaseTest, RadioFavoritesFollowTheSortOrderRule) {
    const int zeta = AddRadioFavorite(db, "Zeta", "http://z");
    const int alpha = AddRadioFavorite(db, "alpha", "http://a");
    const int beta = AddRadioFavorite(db, "Beta", "http://b");
    ASSERT_GT(zeta, 0);
    // Never reordered: every entry 0, alphabetical without regard to ASCII case.
    EXPECT_EQ(Names(ListRadioFavorites(db)), "alpha:0,Beta:0,Zeta:0");
    EXPECT_GT(AddRadioFavorite(db, "Gamma", "http://g"), 0);
    EXPECT_EQ(Names(ListRadioFavorites(db)), "alpha:0,Beta:0,Gamma:0,Zeta:0");

    auto list = ListRadioFavorites(db);
    std::reverse(list.begin(), list.end());
    // Saving an order numbers the entries 1, 2, 3… in list order.
    ASSERT_TRUE(SaveRadioOrder(db, list));
    EXPECT_EQ(Names(ListRadioFavorites(db)), "Zeta:1,Gamma:2,Beta:3,alpha:4");

    // After a reorder a new entry goes last, whatever its name.
    ASSERT_GT(AddRadioFavorite(db, "Aardvark", "http://aa"), 0);
    // The new entry takes one more than the highest sort order, 4 + 1 = 5.
    EXPECT_EQ(Names(ListRadioFavorites(db)), "Zeta:1,Gamma:2,Beta:3,alpha:4,Aardvark:5");

    ASSERT_TRUE(ResetRadioOrder(db));
    EXPECT_EQ(Names(ListRadioFavorites(db)), "Aardvark:0,alpha:0,Beta:0,Gamma:0,Zeta:0");

    EXPECT_TRUE(UpdateRadioFavorite(db, beta, "Beta 2", "http://b2"));
    EXPECT_TRUE(DeleteRadioFavorite(db, alpha));
    // An update or delete that matches no id still reports true.
    EXPECT_TRUE(UpdateRadioFavorite(db, 9999, "x", "y"));
    EXPECT_TRUE(DeleteRadioFavorite(db, 9999));
    list = ListRadioFavorites(db);
    EXPECT_EQ(Names(list), "Aardvark:0,Beta 2:0,Gamma:0,Zeta:0");
    EXPECT_EQ(list[1].url, "http://b2");
    EXPECT_EQ(list[1].created, now);
}

// In UTF-8, É and é both start with byte 0xC3 and differ in the second byte (0x89 before 0xA9), so
// byte order puts both after every ASCII name.
TEST_F(DatabaseTest, NameOrderFoldsOnlyAsciiCase) {
    for (const char* name : {"éclair", "b", "Zulu", "Éclair", "A", "a"}) {
        ASSERT_GT(AddRadioFavorite(db, name, "http://x"), 0);
    }
    auto list = ListRadioFavorites(db);
    ASSERT_EQ(list.size(), 6u);
    // "A" and "a" tie; the accented letters sort by their bytes, after ASCII.
    EXPECT_EQ(list[2].name, "b");
    EXPECT_EQ(list[3].name, "Zulu");
    EXPECT_EQ(list[4].name, "Éclair");
    EXPECT_EQ(list[5].name, "éclair");
}

// The trigger rejects the third step. The save reports false, and the earlier updates to B and A
// are undone as well.
TEST_F(DatabaseTest, SavingAnOrderIsAllOrNothing) {
    const int a = AddRadioFavorite(db, "A", "http://a");
    const int b = AddRadioFavorite(db, "B", "http://b");
    const int c = AddRadioFavorite(db, "C", "http://c");
    // A row that refuses the change stands for any step failing halfway.
    ASSERT_EQ(query("CREATE TRIGGER refuse BEFORE UPDATE OF sort_order ON radio_favorites WHEN "
                    "NEW.id = " +
                    std::to_string(c) + " BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    std::vector<RadioFavorite> order{{.id = b}, {.id = a}, {.id = c}};
    EXPECT_FALSE(SaveRadioOrder(db, order));
    EXPECT_EQ(Names(ListRadioFavorites(db)), "A:0,B:0,C:0");

    // The connection is usable afterwards: no transaction was left open.
    EXPECT_EQ(query("DROP TRIGGER refuse;"), "");
    EXPECT_TRUE(SaveRadioOrder(db, order));
    EXPECT_EQ(Names(ListRadioFavorites(db)), "B:1,A:2,C:3");
    // An empty order succeeds.
    EXPECT_TRUE(SaveRadioOrder(db, {}));
}

// Feed URLs are unique as exact text: the same URL under another name is rejected with -1, while a
// URL differing only in case is a new subscription.
TEST_F(DatabaseTest, PodcastsAreUniqueByExactFeedUrlAndFollowTheSortOrderRule) {
    const int news = AddPodcast(db, "news", "http://feed/News", "http://img/n.png");
    ASSERT_GT(news, 0);
    EXPECT_EQ(AddPodcast(db, "Other name", "http://feed/News", ""), -1);
    EXPECT_EQ(query("SELECT count(*) FROM podcast_subscriptions;"), "1");
    const int shout = AddPodcast(db, "Shout", "http://feed/news", "");
    EXPECT_GT(shout, news);
    const int art = AddPodcast(db, "Art", "http://feed/art", "");

    auto list = ListPodcasts(db);
    EXPECT_EQ(Names(list), "Art:0,news:0,Shout:0");
    EXPECT_EQ(list[1].feedUrl, "http://feed/News");
    EXPECT_EQ(list[1].imageUrl, "http://img/n.png");
    EXPECT_EQ(list[1].lastUpdated, now);

    now += 3600;
    // Touching a podcast sets its `lastUpdated` to the clock's value at that moment; the other
    // entries keep the older value.
    EXPECT_TRUE(TouchPodcast(db, news));
    ASSERT_TRUE(SavePodcastOrder(db, {{.id = shout}, {.id = news}, {.id = art}}));
    ASSERT_GT(AddPodcast(db, "Aaa", "http://feed/aaa", ""), 0);
    list = ListPodcasts(db);
    EXPECT_EQ(Names(list), "Shout:1,news:2,Art:3,Aaa:4");
    EXPECT_EQ(list[1].lastUpdated, now);
    EXPECT_EQ(list[2].lastUpdated, now - 3600);

    EXPECT_TRUE(DeletePodcast(db, shout));
    ASSERT_TRUE(ResetPodcastOrder(db));
    EXPECT_EQ(Names(ListPodcasts(db)), "Aaa:0,Art:0,news:0");

    // A feed that moved takes its new address, unless that one is subscribed already.
    EXPECT_TRUE(MovePodcastFeed(db, news, "https://moved/news"));
    EXPECT_EQ(AddPodcast(db, "again", "https://moved/news", ""), -1);
    // Moving onto a subscribed address fails and leaves both feeds unchanged. A missing id also
    // reports false, unlike the radio update above.
    EXPECT_FALSE(MovePodcastFeed(db, art, "https://moved/news"));
    EXPECT_FALSE(MovePodcastFeed(db, 9999, "https://moved/none"));
    list = ListPodcasts(db);
    EXPECT_EQ(list[1].feedUrl, "http://feed/art");
    EXPECT_EQ(list[2].feedUrl, "https://moved/news");
}

// One result comes back per input, in input order, with -1 for any feed already subscribed,
// including a duplicate within the same call ("B twice"). Progress ends at the input count.
TEST_F(DatabaseTest, ManyPodcastsAreAddedTogetherAsOneByOne) {
    ASSERT_GT(AddPodcast(db, "news", "http://feed/news", ""), 0);
    std::vector<std::size_t> progress;
    const auto ids = AddPodcasts(db,
                                 {{"B", "http://feed/b"},
                                  {"again", "http://feed/news"},
                                  {"A", "http://feed/a"},
                                  {"B twice", "http://feed/b"}},
                                 [&](std::size_t done) { progress.push_back(done); });
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], -1);
    EXPECT_GT(ids[2], ids[0]);
    EXPECT_EQ(ids[3], -1);
    EXPECT_EQ(progress.back(), 4u);
    EXPECT_EQ(Names(ListPodcasts(db)), "A:0,B:0,news:0");
    EXPECT_EQ(ListPodcasts(db)[0].lastUpdated, now);

    // In a hand-made order the new ones follow, each after the previous.
    const auto list = ListPodcasts(db);
    ASSERT_TRUE(SavePodcastOrder(db, {list[2], list[0], list[1]}));
    // In a hand-made order, new entries take 4 and 5 in input order, not by name.
    EXPECT_EQ(AddPodcasts(db, {{"Y", "http://feed/y"}, {"X", "http://feed/x"}}).size(), 2u);
    EXPECT_EQ(Names(ListPodcasts(db)), "news:1,A:2,B:3,Y:4,X:5");

    // All or nothing: a feed that fails halfway leaves the table as it was.
    ASSERT_EQ(query("CREATE TRIGGER refuse BEFORE INSERT ON podcast_subscriptions WHEN NEW.name "
                    "= 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    // When one insert fails, the whole call returns an empty list, and the count stays at 5 (news,
    // A, B, Y, X).
    EXPECT_TRUE(
        AddPodcasts(db, {{"fine", "http://feed/fine"}, {"bad", "http://feed/bad"}}).empty());
    EXPECT_EQ(query("SELECT count(*) FROM podcast_subscriptions;"), "5");
    EXPECT_EQ(query("DROP TRIGGER refuse;"), "");
    EXPECT_EQ(AddPodcasts(db, {{"fine", "http://feed/fine"}}).size(), 1u);
}

// Action 0, 1 and 2 read Play, Record and Play+Record; repeat 0 to 5 read Once, Daily, Weekly,
// Weekdays, Weekends and Monthly; any other value reads Unknown. The duration is appended only
// when positive, so -5 and 0 add nothing.
TEST(ScheduledEventLabel, NamesStateActionLocalTimeRepeatAndDuration) {
    // A timestamp for that local wall-clock time, so the label shows 07:30 whatever the machine's
    // zone.
    const std::int64_t due = LocalTime(2024, 5, 6, 7, 30);
    struct Case {
        bool enabled;
        int action;
        int repeat;
        int duration;
        const char* label;
    } const cases[] = {
        {true, 0, 3, 30, "[On] Morning news - Play @ 2024-05-06 07:30 (Weekdays) [30 min]"},
        {false, 1, 0, 0, "[Off] Morning news - Record @ 2024-05-06 07:30 (Once)"},
        {true, 2, 1, 0, "[On] Morning news - Play+Record @ 2024-05-06 07:30 (Daily)"},
        {true, 3, 2, 0, "[On] Morning news - Unknown @ 2024-05-06 07:30 (Weekly)"},
        {true, 0, 4, -5, "[On] Morning news - Play @ 2024-05-06 07:30 (Weekends)"},
        {true, -1, 5, 1, "[On] Morning news - Unknown @ 2024-05-06 07:30 (Monthly) [1 min]"},
        {true, 0, 6, 0, "[On] Morning news - Play @ 2024-05-06 07:30 (Unknown)"},
    };
    for (const Case& c : cases) {
        ScheduledEvent e{.name = "Morning news",
                         .action = c.action,
                         .scheduledTime = due,
                         .repeatType = c.repeat,
                         .enabled = c.enabled,
                         .duration = c.duration};
        EXPECT_EQ(ScheduledEventLabel(e), c.label);
    }
}

TEST_F(DatabaseTest, ScheduledEventsStoreEveryFieldAndKeepLastRunOnUpdate) {
    ScheduledEvent event{.name = "Morning news",
                         .action = 2,
                         .sourceType = 1,
                         .sourcePath = "http://radio/stream",
                         .radioStationId = 7,
                         .scheduledTime = LocalTime(2024, 5, 6, 7, 30),
                         .repeatType = 3,
                         .enabled = false,
                         .lastRun = 12345,  // not stored by add
                         .duration = 30,
                         .stopAction = 2};
    const int id = AddScheduledEvent(db, event);
    ASSERT_GT(id, 0);
    // The events are listed by scheduled time, so Earlier (at 100) comes first and Later (60 s
    // after) comes last.
    const int later =
        AddScheduledEvent(db, {.name = "Later", .scheduledTime = event.scheduledTime + 60});
    const int earlier = AddScheduledEvent(db, {.name = "Earlier", .scheduledTime = 100});

    auto list = ListScheduledEvents(db);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, earlier);
    EXPECT_EQ(list[2].id, later);
    const ScheduledEvent& got = list[1];
    EXPECT_EQ(got.id, id);
    EXPECT_EQ(got.name, "Morning news");
    EXPECT_EQ(got.action, 2);
    EXPECT_EQ(got.sourceType, 1);
    EXPECT_EQ(got.sourcePath, "http://radio/stream");
    EXPECT_EQ(got.radioStationId, 7);
    EXPECT_EQ(got.scheduledTime, event.scheduledTime);
    EXPECT_EQ(got.repeatType, 3);
    EXPECT_FALSE(got.enabled);
    // The add did not store the 12345 given, so the value reads back as 0.
    EXPECT_EQ(got.lastRun, 0);
    EXPECT_EQ(got.duration, 30);
    EXPECT_EQ(got.stopAction, 2);
    EXPECT_EQ(got.label, "[Off] Morning news - Play+Record @ 2024-05-06 07:30 (Weekdays) [30 min]");

    ASSERT_TRUE(SetScheduledEventLastRun(db, id, 555));
    ScheduledEvent changed = got;
    changed.name = "Evening news";
    changed.enabled = true;
    changed.duration = 0;
    changed.lastRun = 0;
    // Updating does not write `lastRun`: the 555 set above survives the 0 in `changed`.
    ASSERT_TRUE(UpdateScheduledEvent(db, changed));
    list = ListScheduledEvents(db);
    EXPECT_EQ(list[1].name, "Evening news");
    EXPECT_TRUE(list[1].enabled);
    EXPECT_EQ(list[1].duration, 0);
    EXPECT_EQ(list[1].lastRun, 555);

    EXPECT_TRUE(DeleteScheduledEvent(db, earlier));
    EXPECT_TRUE(DeleteScheduledEvent(db, 9999));
    EXPECT_EQ(ListScheduledEvents(db).size(), 2u);
}

// Due means enabled and scheduled at or before now. "now" counts as due, "future" is 1 s too late,
// and "off" is disabled. The list is ordered by scheduled time.
TEST_F(DatabaseTest, DueEventsAreEnabledPastAndNotYetRun) {
    const int dueNow = AddScheduledEvent(db, {.name = "now", .scheduledTime = now});
    const int duePast = AddScheduledEvent(db, {.name = "past", .scheduledTime = now - 600});
    AddScheduledEvent(db, {.name = "future", .scheduledTime = now + 1});
    AddScheduledEvent(db, {.name = "off", .scheduledTime = now - 5, .enabled = false});

    auto due = ListDueScheduledEvents(db);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].id, duePast);
    EXPECT_EQ(due[1].id, dueNow);
    // The due list does not fill in the label.
    EXPECT_EQ(due[0].label, "");

    // Once run at its time it is not due again until its time moves on.
    ASSERT_TRUE(SetScheduledEventLastRun(db, duePast, now - 600));
    due = ListDueScheduledEvents(db);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].id, dueNow);

    now += 86400;
    ASSERT_TRUE(SetScheduledEventTime(db, duePast, now - 60));
    ASSERT_TRUE(SetScheduledEventEnabled(db, dueNow, false));
    due = ListDueScheduledEvents(db);
    // After 86 400 s, "future" (old now + 1) is earlier than duePast's new time (now - 60), so it
    // comes first; dueNow is disabled.
    ASSERT_EQ(due.size(), 2u);  // duePast moved on, "future" has come
    EXPECT_EQ(due[0].name, "future");
    EXPECT_EQ(due[1].id, duePast);
}

TEST_F(DatabaseTest, SongHistorySkipsRepeatsAndKeepsTheNewestHundred) {
    // An empty title is not stored.
    AddSongHistory(db, "");
    EXPECT_TRUE(ListSongHistory(db).empty());

    // Only a title equal to the newest one is skipped, and the comparison is case-sensitive. A, A,
    // B, A, a keeps A, B, A, a, listed newest first.
    for (const char* title : {"A", "A", "B", "A", "a"}) AddSongHistory(db, title);
    auto list = ListSongHistory(db);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].title, "a");
    EXPECT_EQ(list[1].title, "A");
    EXPECT_EQ(list[2].title, "B");
    EXPECT_EQ(list[3].title, "A");
    EXPECT_EQ(list[0].timestamp, now);

    ClearSongHistory(db);
    EXPECT_TRUE(ListSongHistory(db).empty());
    // 101 adds keep the newest 100, Song 2 through Song 101, and the table itself holds only 100
    // rows.
    for (int i = 1; i <= 101; ++i) AddSongHistory(db, "Song " + std::to_string(i));
    list = ListSongHistory(db);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().title, "Song 101");
    EXPECT_EQ(list.back().title, "Song 2");
    EXPECT_EQ(query("SELECT count(*) FROM song_history;"), "100");
}

}  // namespace
}  // namespace corvellum::test
