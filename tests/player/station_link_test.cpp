// A URL that is no stream: a station's PLS or M3U link plays its first stream; a web page and
// HTTP errors get boxes that say what the address gave.
#include "playback/station_link.h"

#include <atomic>
#include <thread>

#include "playback/media_openers.h"
#include "player_fixture.h"
#include "support/local_http_server.h"

namespace corvellum::test {
namespace {

// Each row feeds a status and body to ExamineUrlAnswer. The rows show a leading BOM and
// mixed-case, space-padded PLS keys still being read, and the lowest File number winning even when
// File2 comes first. Non-http entries are skipped, a list with #EXT-X- tags gives no stream, and a
// 404 body is not read as a list.
TEST(ExamineUrlAnswer, FindsTheFirstStreamOrWhatTheAnswerIs) {
    // An empty stream means no stream is expected. The what label only names the row in failure
    // output.
    const struct {
        const char* what;
        std::uint32_t status;
        std::string body;
        std::string stream;
        bool webPage;
    } cases[] = {
        {"pls, lowest number first", 200,
         "\xEF\xBB\xBF[Playlist]\r\nNumberOfEntries=2\r\nFile2=http://b/2\r\nTitle2=B\r\n"
         "file1 = https://a/1 \r\nTitle1=A\r\n",
         "https://a/1", false},
        {"pls entries that are no http", 200, "[playlist]\nFile1=/etc/passwd\nFile2=http://ok/\n",
         "http://ok/", false},
        {"m3u", 200, "#EXTM3U\n#EXTINF:-1,Radio\n\nhttp://radio/live\nhttp://radio/other\n",
         "http://radio/live", false},
        {"m3u with local paths only", 200, "/music/a.mp3\nC:\\b.mp3\n", "", false},
        {"hls the engine refused", 200, "#EXTM3U\n#EXT-X-VERSION:3\nhttp://seg/1.ts\n", "", false},
        {"html page", 200, "\n  <!DOCTYPE html>\n<html><body>http://x/</body></html>", "", true},
        {"html without doctype", 200, "<HTML><HEAD><TITLE>x</TITLE></HEAD></HTML>", "", true},
        {"error page with a list in it", 404, "[playlist]\nFile1=http://x/\n", "", false},
        {"nothing", 0, "", "", false},
    };
    for (const auto& c : cases) {
        const UrlAnswer answer = ExamineUrlAnswer(c.status, c.body);
        EXPECT_EQ(answer.firstStream, c.stream) << c.what;
        EXPECT_EQ(answer.webPage, c.webPage) << c.what;
        // The status comes back as given, including 0 for the empty answer.
        EXPECT_EQ(answer.status, c.status) << c.what;
    }
}

// Closing the program or a newer open must not wait out the fetch's time-outs.
TEST(FetchUrlAnswer, ASilentServerIsLeftWhenTheOpenIsCancelled) {
    // The handler never answers; it holds the request open for as long as Wait keeps returning
    // true, so only the cancel flag can end the fetch early.
    LocalHttpServer server([](const HttpRequest&, HttpConnection& connection) {
        while (connection.Wait(std::chrono::milliseconds(100))) {
        }
    });
    std::atomic<bool> cancel{false};
    // The flag is set 300 ms in, while the fetch is already blocked on the silent server.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const auto began = std::chrono::steady_clock::now();
    // The fetch is given the flag's address, so the other thread's store reaches it during the
    // wait.
    const UrlAnswer answer = FetchUrlAnswer(server.Url("/silent"), &cancel);
    const auto took = std::chrono::steady_clock::now() - began;
    // Joining first leaves no thread holding a reference to cancel when the test returns.
    canceller.join();
    server.Stop();
    // Five seconds is well under the fetch's own time-out, so passing shows the cancel ended the
    // fetch, not the time-out.
    EXPECT_LT(took, std::chrono::seconds(5));  // the fetch's own time-out is 10 s
    // A cancelled fetch yields an answer with no stream and no page.
    EXPECT_TRUE(answer.firstStream.empty());
    EXPECT_FALSE(answer.webPage);
}

// The fixture serves a generated tone plus lists and pages from one local server. The lists embed
// server_.Url(...), so they point back at the same server.
class StationLinkTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const auto mp3 = dir_ / "tone.mp3";
        // This needs a runnable ffmpeg; if it fails, ASSERT stops SetUp and the test does not run.
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a",
                               "libmp3lame", "-b:a", "64k", mp3.string()}));
        mp3_ = ReadFile(mp3);
    }
    // The player is torn down before the server stops, so no open stream is still reading from it.
    void TearDown() override {
        PlayerTest::TearDown();
        server_.Stop();
    }

    // Serve dispatches on the request target. Any unlisted path, such as "/missing", falls to the
    // 404 HTML page at the end.
    void Serve(const HttpRequest& request, HttpConnection& connection) {
        const std::string& path = request.target;
        if (path == "/tone.mp3") {
            connection.Respond(200, mp3_, {{"Content-Type", "audio/mpeg"}});
        } else if (path == "/station.pls") {
            // Only File1 is playable; File2 names a path that gets 404. Playing proves the first
            // entry is used.
            connection.Respond(200,
                               "[playlist]\nNumberOfEntries=2\nFile1=" + server_.Url("/tone.mp3") +
                                   "\nFile2=" + server_.Url("/missing") + "\n",
                               {{"Content-Type", "audio/x-scpls"}});
        } else if (path == "/station.m3u") {
            connection.Respond(200, "#EXTM3U\n#EXTINF:-1,Test\n" + server_.Url("/tone.mp3") + "\n",
                               {{"Content-Type", "audio/x-mpegurl"}});
        } else if (path == "/list-of-list.pls") {
            // This PLS names the M3U, so opening it nests one list inside another.
            connection.Respond(200, "[playlist]\nFile1=" + server_.Url("/station.m3u") + "\n",
                               {{"Content-Type", "audio/x-scpls"}});
        } else if (path == "/dead.pls") {
            // This list has no Content-Type header, and its only entry answers 404.
            connection.Respond(200, "[playlist]\nFile1=" + server_.Url("/missing") + "\n");
        } else if (path == "/page") {
            connection.Respond(200, "<!DOCTYPE html><html><body>Listen live!</body></html>",
                               {{"Content-Type", "text/html"}});
        } else if (path.rfind("/chain/", 0) == 0) {
            // Each list names the next one, without end.
            const int link = std::stoi(path.substr(7));
            // "/chain/" is 7 characters, so "/chain/0" gives link 0 and names /chain/1, and so on
            // without end. Only the opener's limit on nested lists stops it.
            connection.Respond(
                200,
                "[playlist]\nFile1=" + server_.Url("/chain/" + std::to_string(link + 1)) + "\n",
                {{"Content-Type", "audio/x-scpls"}});
        } else if (path == "/list-of-page.m3u") {
            connection.Respond(200, server_.Url("/page") + "\n",
                               {{"Content-Type", "audio/x-mpegurl"}});
        } else if (path == "/slow-page") {
            // Slower than a short fetch would wait, well within the stream time-out.
            for (int i = 0; i < 1100 && connection.Wait(std::chrono::milliseconds(10)); ++i) {
            }
            // The answer comes after up to 1100 waits of 10 ms, about 11 s, unless the client
            // leaves first.
            connection.Respond(200, "<!DOCTYPE html><html><body>Listen live!</body></html>",
                               {{"Content-Type", "text/html"}});
        } else if (path == "/busy") {
            connection.Respond(503, "Try later", {{"Content-Type", "text/plain"}});
        } else {
            connection.Respond(404, "<html><body>Not Found</body></html>",
                               {{"Content-Type", "text/html"}});
        }
    }

    // mp3_ holds the file bytes served for "/tone.mp3". It is declared before server_, so it
    // exists before the server can call Serve.
    std::string mp3_;
    LocalHttpServer server_{[this](const HttpRequest& request, HttpConnection& connection) {
        Serve(request, connection);
    }};
};

TEST_F(StationLinkTest, StationListsPlayTheirFirstStream) {
    StartOutput();
    // A list may name another list.
    for (const char* link : {"/station.pls", "/station.m3u", "/list-of-list.pls"}) {
        SCOPED_TRACE(link);
        SetPlaylist({server_.Url(link)});
        ASSERT_TRUE(PlayerOpenEntry(ctx_, 0));
        // A nonzero playStream means a stream was opened.
        EXPECT_NE(ctx_.state.playStream, 0u);
        EXPECT_TRUE(ui_.messages.empty());
        // The playlist keeps the link, so a later open resolves it again.
        EXPECT_EQ(ctx_.playlist.current(), server_.Url(link));
    }
}

TEST_F(StationLinkTest, PagesAndHttpErrorsSayWhatTheAddressGave) {
    StartOutput();
    const struct {
        const char* path;
        std::string reason;
    } cases[] = {
        {"/page", "The address gives a web page, not a stream"},
        {"/missing", "Error: Not found on the server. (HTTP 404)"},
        {"/busy", "Error: The server answered with an error. (HTTP 503)"},
        // The list's stream is missing: that failure is the one reported.
        {"/dead.pls", "Error: Could not connect to URL. (code 2)"},
        {"/list-of-page.m3u", "The address gives a web page, not a stream"},
        {"/chain/0", "The playlist links to too many other playlists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing per case makes the size check below count only this open's box.
        ui_.messages.clear();
        const std::string url = server_.Url(c.path);
        // Passing false for the silent flag lets the failure show a box.
        EXPECT_FALSE(PlayerOpenUrl(ctx_, url, false));
        EXPECT_EQ(ctx_.state.playStream, 0u);
        ASSERT_EQ(ui_.messages.size(), 1u);
        // Every box has the same form: a header line, the URL, a blank line, then the reason.
        EXPECT_EQ(ui_.messages[0].text, "Cannot play URL:\n" + url + "\n\n" + c.reason);
        // The engine library's name never appears in what the listener is shown.
        EXPECT_EQ(ui_.messages[0].text.find("FFmpeg"), std::string::npos);
    }
}

// The page comes after the stream's own time-out has long been waited for once: the look at
// what the address gives waits as long.
TEST_F(StationLinkTest, ASlowServerThatAnswersWithAPageIsNamedAsOne) {
    StartOutput();
    engine::NetConfig net;
    // A 20 s time-out outlasts the page's roughly 11 s delay, so both the stream attempt and the
    // look at the answer wait long enough to see the page.
    net.timeoutMs = 20000;
    engine::SetNetConfig(net);
    const std::string url = server_.Url("/slow-page");
    EXPECT_FALSE(PlayerOpenUrl(ctx_, url, false));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text,
              "Cannot play URL:\n" + url + "\n\nThe address gives a web page, not a stream");
    // Restoring the default config keeps the long time-out from carrying into later tests.
    engine::SetNetConfig(engine::NetConfig{});
}

}  // namespace
}  // namespace corvellum::test
