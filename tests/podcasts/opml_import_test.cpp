// Subscribing to an OPML file's feeds, and where the passwords of feeds are kept.
#include "podcasts/opml_import.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "storage/database_podcasts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;

TEST(FeedCredentials, KeptInTheStoreOrForTheRunOnly) {
    MemorySecretStore store;
    FeedCredentials logins(store);
    const FeedLogin ann{"ann:x%y", "pa:ss%20word"};
    EXPECT_TRUE(logins.remember("https://h/feed", ann));
    EXPECT_EQ(logins.recall("https://h/feed"), ann);
    // Another program run reads it back from the store.
    FeedCredentials later(store);
    EXPECT_EQ(later.recall("https://h/feed"), ann);
    EXPECT_EQ(later.recall("https://h/other"), std::nullopt);
    later.forget("https://h/feed");
    EXPECT_EQ(FeedCredentials(store).recall("https://h/feed"), std::nullopt);

    // Without a store the login serves this run and is written nowhere.
    store.setAvailable(false);
    FeedCredentials offline(store);
    EXPECT_FALSE(offline.remember("https://h/feed", ann));
    EXPECT_EQ(offline.recall("https://h/feed"), ann);
    store.setAvailable(true);
    EXPECT_EQ(FeedCredentials(store).recall("https://h/feed"), std::nullopt);

    for (const FeedLogin& login :
         {FeedLogin{"", "p"}, FeedLogin{"u", ""}, FeedLogin{"%3A:", "::"}, ann}) {
        EXPECT_EQ(DecodeFeedLogin(EncodeFeedLogin(login)), login) << login.userName;
    }
    EXPECT_EQ(DecodeFeedLogin("no colon"), std::nullopt);
    EXPECT_EQ(DecodeFeedLogin("bad%2:x"), std::nullopt);
}

TEST(OpmlImport, CredentialsLeaveTheAddressAndUntitledFeedsAreFetched) {
    LocalHttpServer server([](const HttpRequest& req, HttpConnection& conn) {
        if (req.Header("Authorization") != test::BasicAuthorization("ann", "s3cret")) {
            conn.Respond(401, "no", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
            return;
        }
        conn.Respond(200,
                     "<rss><channel><title>Fetched Title</title><item><title>e</title>"
                     "<enclosure url=\"https://e/1.mp3\"/></item></channel></rss>");
    });
    test::TempDir dir;
    const auto file = dir / "Corvellum.db";
    {
        Database db;
        ASSERT_TRUE(db.open(file));
        ASSERT_GT(AddPodcast(db, "Old", "https://old.example/feed", ""), 0);
    }
    std::string hostAndPort = server.Url("/private");
    hostAndPort.erase(0, 7);  // "http://"
    const std::vector<FeedOutline> outlines = {
        {"", "http://ann:s3cret@" + hostAndPort},
        {"Old again", "https://old.example/feed"},
        {"Public", "https://pub.example/feed"},
        {"Mine", "https://me%40home:p%3Aw@mine.example/rss?x=1"},
    };
    MemorySecretStore store;
    FeedCredentials logins(store);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    const OpmlImportOutcome outcome = ImportFeedOutlines(
        file, outlines, logins, "Unknown Podcast", {},
        [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
    EXPECT_EQ(outcome.imported, 3);
    EXPECT_EQ(outcome.skipped, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(std::size_t{4}, std::size_t{4}));

    Database db;
    ASSERT_TRUE(db.open(file));
    const auto list = ListPodcasts(db);
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> urls;
    for (const PodcastSubscription& p : list) {
        urls.push_back(p.feedUrl);
        EXPECT_EQ(p.feedUrl.find('@'), std::string::npos) << p.feedUrl;
    }
    EXPECT_EQ(list[0].name, "Fetched Title");
    EXPECT_EQ(list[0].feedUrl, "http://" + hostAndPort);
    EXPECT_EQ(logins.recall("http://" + hostAndPort), (FeedLogin{"ann", "s3cret"}));
    EXPECT_EQ(logins.recall("https://mine.example/rss?x=1"), (FeedLogin{"me@home", "p:w"}));
    EXPECT_EQ(logins.recall("https://pub.example/feed"), std::nullopt);

    // A database that cannot be written leaves every feed skipped.
    const OpmlImportOutcome refused = ImportFeedOutlines(
        dir / "missing/folder/x.db", {{"T", "https://t.example/f"}}, logins, "U", {});
    EXPECT_EQ(refused.imported, 0);
    EXPECT_EQ(refused.skipped, 1);
    EXPECT_EQ(ImportFeedOutlines({}, {{"T", "https://t.example/f"}}, logins, "U", {}).imported, 0);
}

}  // namespace
}  // namespace corvellum
