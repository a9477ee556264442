/*
 * Drives RadioJobs against a LocalHttpServer whose Directory handler picks its answer from the
 * request target, delaying or withholding replies to set up the timing cases. A job posts its
 * result to the QueueDispatcher, and the callback runs only when the test calls runPending,
 * directly or through PumpUntil. The tests check that a newer search supersedes an older one, that
 * shutDown and destruction discard both requests in flight and results already queued, and that
 * resolve and loadCountries report through the same queue.
 */
#include "radio/radio_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"
#include "support/queue_dispatcher.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;
using test::QueueDispatcher;

std::string Station(const std::string& name) {
    return R"([{"name":")" + name + R"(","url":"http://s/)" + name + R"(.mp3"}])";
}

// "slow" terms answer after a long wait; "never" ones not at all.
void Directory(const HttpRequest& request, HttpConnection& c) {
    // Tested before the other branches so a "slow" term is never answered fast; when Wait reports
    // false during the 800 ms delay, the handler returns without writing.
    if (request.target.find("name=slow") != std::string::npos) {
        if (!c.Wait(std::chrono::milliseconds(800))) return;
        c.Respond(200, Station("slow"));
    } else if (request.target.find("never") != std::string::npos) {
        // Holds the request open without an answer, so only cancellation can end the job that sent
        // it.
        c.Wait(std::chrono::seconds(60));
    } else if (request.target.starts_with("/list.pls")) {
        c.Respond(200, "[playlist]\nFile1=http://s/from-list.mp3\n");
    } else if (request.target.starts_with("/json/countries")) {
        c.Respond(200, R"([{"name":"France"},{"name":"Germany"}])");
    } else {
        c.Respond(200, Station("fast"));
    }
}

// All three hosts point at the one server, so whichever directory a job queries, the request lands
// in Directory.
RadioHosts HostsOf(const LocalHttpServer& server) {
    return {server.Url(""), server.Url(""), server.Url("")};
}

// Runs posted tasks until `done` holds or time runs out.
template <typename Pred>
bool PumpUntil(QueueDispatcher& dispatcher, Pred done) {
    // The ten-second limit keeps a lost callback from hanging the test, and the caller asserts on
    // the final done(). Each round waits up to 50 ms for a posted task, then runs every queued one
    // before rechecking.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        dispatcher.waitForTask(std::chrono::milliseconds(50));
        dispatcher.runPending();
    }
    return done();
}

TEST(RadioJobs, ANewerSearchDropsTheOlderResult) {
    LocalHttpServer server(Directory);
    QueueDispatcher dispatcher;
    RadioJobs jobs(&dispatcher, HostsOf(server));
    std::vector<std::string> delivered;
    auto record = [&](std::vector<StationResult> rows) {
        delivered.push_back(rows.empty() ? "(none)" : rows[0].name);
    };
    // The slow search goes out first and the quick one second, so the second id must be the
    // larger.
    const std::uint64_t first = jobs.search(RadioSource::kRadioBrowser, "slow", "", record);
    const std::uint64_t second = jobs.search(RadioSource::kRadioBrowser, "quick", "", record);
    EXPECT_GT(second, first);
    EXPECT_TRUE(jobs.searching());
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return !delivered.empty(); }));
    EXPECT_FALSE(jobs.searching());
    // Give the slow answer time to arrive: it must not be delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Runs whatever the late slow answer may have posted; delivered must still hold only the fast
    // row.
    dispatcher.runPending();
    EXPECT_EQ(delivered, std::vector<std::string>{"fast"});
}

TEST(RadioJobs, ClosingCancelsAndDeliversNothing) {
    LocalHttpServer server(Directory);
    QueueDispatcher dispatcher;
    int delivered = 0;
    {
        RadioJobs jobs(&dispatcher, HostsOf(server));
        jobs.search(RadioSource::kRadioBrowser, "never", "", [&](auto) { ++delivered; });
        jobs.resolve({"R", server.Url("/never.pls"), "", "", "", 0, RadioSource::kRadioBrowser},
                     [&](auto) { ++delivered; });
        // Waits until the server holds both "never" requests, so shutDown has to interrupt
        // requests already in flight rather than ones not yet sent.
        const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.RequestCount() < 2 && std::chrono::steady_clock::now() < asked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(server.RequestCount(), 2u);
        const auto start = std::chrono::steady_clock::now();
        jobs.shutDown();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // After shutDown a new search is refused and returns id 0.
        EXPECT_EQ(jobs.search(RadioSource::kRadioBrowser, "x", "", [&](auto) { ++delivered; }), 0u);
    }
    // Pumped only after jobs is destroyed: a task posted before then must not reach its callback.
    dispatcher.runPending();
    EXPECT_EQ(delivered, 0);
}

TEST(RadioJobs, AResultWaitingForTheWindowIsDroppedWhenItCloses) {
    LocalHttpServer server(Directory);
    QueueDispatcher dispatcher;
    int delivered = 0;
    {
        RadioJobs jobs(&dispatcher, HostsOf(server));
        jobs.search(RadioSource::kRadioBrowser, "quick", "", [&](auto) { ++delivered; });
        // A true return means the quick result is already queued; jobs is destroyed before
        // runPending can execute it.
        ASSERT_TRUE(dispatcher.waitForTask());
        // The dialog closes before the window's thread gets to the posted result.
    }
    dispatcher.runPending();
    EXPECT_EQ(delivered, 0);
}

TEST(RadioJobs, ResolveAndCountries) {
    LocalHttpServer server(Directory);
    QueueDispatcher dispatcher;
    RadioJobs jobs(&dispatcher, HostsOf(server));
    std::vector<StreamCandidate> candidates;
    bool resolved = false;
    jobs.resolve({"R", server.Url("/list.pls"), "", "", "", 0, RadioSource::kRadioBrowser},
                 [&](std::vector<StreamCandidate> found) {
                     candidates = std::move(found);
                     resolved = true;
                 });
    std::vector<std::string> countries;
    // The resolve and the country load run together; loadingCountries is true right after this
    // call and false once the names arrive.
    jobs.loadCountries([&](std::vector<std::string> names) { countries = std::move(names); });
    EXPECT_TRUE(jobs.loadingCountries());
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return resolved && !countries.empty(); }));
    EXPECT_EQ(candidates, (std::vector<StreamCandidate>{{"http://s/from-list.mp3", "Stream"}}));
    EXPECT_EQ(countries, (std::vector<std::string>{"France", "Germany"}));
    EXPECT_FALSE(jobs.loadingCountries());
}

}  // namespace
}  // namespace corvellum
