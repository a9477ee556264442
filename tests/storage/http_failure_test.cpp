/*
 * Drives the fetch functions against a local test server that misbehaves on purpose: it refuses
 * connections, stalls, sends too much, cuts the body short, or serves many requests at once. Each
 * test builds a LocalHttpServer from a handler that scripts the reply on an HttpConnection. It
 * then fetches the server's Url under ShortLimits and checks the returned body together with the
 * FetchDiagnostics fields. In every failure case shown, the body comes back empty, so only
 * errorCode, errorText, status, bytesReceived and preview tell the cases apart. Table-driven tests
 * loop over Case entries, and SCOPED_TRACE names the entry that failed.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "storage/http.h"
#include "storage/http_test_helpers.h"
#include "support/local_http_server.h"

namespace corvellum {
namespace {

using namespace std::chrono_literals;
using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;
using test::ShortLimits;

using Clock = std::chrono::steady_clock;

// Pairs a label for SCOPED_TRACE with the handler script the local server runs for each request in
// that case.
struct Case {
    const char* name;
    test::HttpHandler handler;
};

TEST(HttpFailure, RefusedConnectionIsReported) {
    std::string url;
    {
        // The server exists only inside this block, so its port is closed by the time of the
        // fetch, which therefore meets a refused connection rather than a stall.
        LocalHttpServer gone([](const HttpRequest&, HttpConnection&) {});
        url = gone.Url("/feed");
    }
    FetchDiagnostics d;
    // A failed fetch returns an empty body and leaves status at 0, because no response line ever
    // arrived.
    EXPECT_EQ(HttpGet(url, &d, ShortLimits()), "");
    EXPECT_EQ(d.errorCode, static_cast<unsigned>(CURLE_COULDNT_CONNECT));
    EXPECT_EQ(d.errorText, HttpErrorText(CURLE_COULDNT_CONNECT));
    EXPECT_FALSE(d.errorText.empty());
    EXPECT_EQ(d.status, 0u);
    // HttpGetText takes no diagnostics, so an empty string is all it can show of the failure.
    EXPECT_EQ(HttpGetText(url, {}, ShortLimits()), "");
}

TEST(HttpFailure, SilentServerHitsTheReceiveTimeout) {
    // The three scripts stall before any header, after headers promising 100 bytes, and after 10
    // of those bytes. Each must end in the receive time-out rather than sit out the handler's 10 s
    // wait.
    const std::vector<Case> cases = {
        {"never answers", [](const HttpRequest&, HttpConnection& c) { c.Wait(10s); }},
        {"headers then silence",
         [](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Content-Length", "100"}});
             c.Wait(10s);
         }},
        {"part of the body then silence",
         [](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Content-Length", "100"}});
             c.Write("first part");
             c.Wait(10s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server(c.handler);
        FetchDiagnostics d;
        const auto start = Clock::now();
        EXPECT_EQ(HttpGet(server.Url(), &d, ShortLimits(300ms)), "");
        const auto elapsed = Clock::now() - start;
        EXPECT_EQ(d.errorCode, static_cast<unsigned>(CURLE_OPERATION_TIMEDOUT));
        // The lower bound shows the 300 ms limit was honoured. The upper bound shows the fetch did
        // not wait for the handler's 10 s pause.
        EXPECT_GE(elapsed, 300ms);
        EXPECT_LT(elapsed, 4s);
    }
}

TEST(HttpFailure, SlowButSteadyServerIsNotTimedOut) {
    // Ten bytes, one every 100 ms: the whole transfer outlasts the receive time-out, no gap does.
    LocalHttpServer server([](const HttpRequest&, HttpConnection& c) {
        c.WriteHead(200, {{"Content-Length", "10"}});
        for (char ch = '0'; ch <= '9'; ++ch) {
            // Wait or Write returning false means the client has gone, so the handler stops
            // instead of writing to a closed connection.
            if (!c.Wait(100ms) || !c.Write(std::string(1, ch))) return;
        }
    });
    // The whole transfer takes about 1 s against a 400 ms limit. The full body arrives only if the
    // limit applies to idle gaps, not to the transfer as a whole.
    EXPECT_EQ(HttpGetText(server.Url(), {}, ShortLimits(400ms)), "0123456789");
}

TEST(HttpFailure, OversizedBodyIsCutOffAndFails) {
    // The limit is 1 MiB, fed in 64 KiB blocks. The announced case promises 4 MiB and writes at
    // most 64 blocks, which is exactly 4 MiB, so every case overruns the limit fourfold or more.
    constexpr std::size_t kLimit = 1 << 20;
    const std::string block(64 * 1024, 'z');
    const std::vector<Case> cases = {
        {"announced length",
         [&](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Content-Length", std::to_string(4 * kLimit)}});
             for (int i = 0; i < 64 && c.Write(block); ++i) {
             }
         }},
        {"endless chunks",
         [&](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
             // This loop and the one below end only when a write fails, so they stop only once the
             // client drops the connection.
             while (c.WriteChunk(block)) {
             }
         }},
        {"endless until close",
         [&](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Connection", "close"}});
             while (c.Write(block)) {
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server(c.handler);
        HttpLimits limits = ShortLimits();
        limits.maxBodyBytes = kLimit;
        FetchDiagnostics d;
        const auto start = Clock::now();
        EXPECT_EQ(HttpGet(server.Url(), &d, limits).size(), 0u);
        // Finishing well within 10 s shows the client hung up at the limit instead of reading the
        // endless bodies.
        EXPECT_LT(Clock::now() - start, 10s);
        EXPECT_EQ(d.errorCode, static_cast<unsigned>(CURLE_FILESIZE_EXCEEDED));
        // Far more than kLimit was sent, yet the reported byte count stays within it.
        EXPECT_LE(d.bytesReceived, kLimit);
        EXPECT_EQ(HttpGetText(server.Url(), {}, limits).size(), 0u);
    }
}

TEST(HttpFailure, BodyLimitIsInclusive) {
    // Sizes just below, at and above the 1000-byte limit are tried, each with a body sent through
    // Respond and with one ended only by closing the connection. Exactly 1000 bytes must still
    // pass.
    for (bool announced : {true, false}) {
        for (std::size_t size : {999u, 1000u, 1001u}) {
            SCOPED_TRACE(std::to_string(size) + (announced ? " announced" : " unannounced"));
            const std::string body(size, 'q');
            LocalHttpServer server([&](const HttpRequest&, HttpConnection& c) {
                if (announced) {
                    c.Respond(200, body);
                } else {
                    c.WriteHead(200, {{"Connection", "close"}});
                    c.Write(body);
                }
            });
            HttpLimits limits = ShortLimits();
            limits.maxBodyBytes = 1000;
            FetchDiagnostics d;
            EXPECT_EQ(HttpGet(server.Url(), &d, limits), size <= 1000 ? body : "");
            EXPECT_EQ(d.errorCode, size <= 1000 ? 0u : unsigned{CURLE_FILESIZE_EXCEEDED});
        }
    }
}

TEST(HttpFailure, BodyCutShortByTheServerFails) {
    // Each script sends status 200 and the same 10 bytes before the transfer breaks off. The
    // diagnostics therefore still report what arrived, even though the returned body is empty.
    const std::vector<Case> cases = {
        {"closed before the announced length",
         [](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Content-Length", "100"}});
             c.Write("only this.");
         }},
        {"closed before the last chunk",
         [](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
             c.WriteChunk("only this.");
         }},
        {"reset in the middle",
         [](const HttpRequest&, HttpConnection& c) {
             c.WriteHead(200, {{"Content-Length", "100"}});
             c.Write("only this.");
             // The pause lets the 10 bytes reach the client before Abort ends the connection in
             // the middle of the body.
             c.Wait(100ms);
             c.Abort();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server(c.handler);
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(server.Url(), &d, ShortLimits()), "");
        EXPECT_NE(d.errorCode, 0u);
        EXPECT_FALSE(d.errorText.empty());
        EXPECT_EQ(d.status, 200u);
        EXPECT_EQ(d.bytesReceived, 10u);
        EXPECT_EQ(d.preview, "only this.");
        EXPECT_EQ(HttpGetText(server.Url(), {}, ShortLimits()), "");
    }
}

TEST(HttpFailure, BodyEndedByCloseWithoutLengthIsWhole) {
    LocalHttpServer server([](const HttpRequest&, HttpConnection& c) {
        c.WriteHead(200, {{"Connection", "close"}});
        c.Write("all there is");
    });
    // Without a length or chunking, the close is what marks the end of the body, so here it counts
    // as complete, unlike the cut-short cases above.
    EXPECT_EQ(HttpGetPlain(server.Url(), ShortLimits()), "all there is");
}

TEST(HttpConcurrency, ParallelFetchesEachGetTheirOwnBody) {
    LocalHttpServer server([](const HttpRequest& r, HttpConnection& c) {
        c.Wait(20ms);  // keep requests overlapping
        c.Respond(200, "body of " + r.target);
    });
    // Workers only count bad results in a shared atomic, which the main thread checks after all of
    // them have joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    // 8 threads times 5 fetches makes the 40 requests the server must see. Each path is unique, so
    // a body handed to the wrong request shows up as a mismatch.
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const std::string path = "/w" + std::to_string(t) + "/" + std::to_string(i);
                FetchDiagnostics d;
                if (HttpGet(server.Url(path), &d, ShortLimits()) != "body of " + path ||
                    d.status != 200u) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(server.RequestCount(), 40u);
}

}  // namespace
}  // namespace corvellum
