// Network sources against servers on 127.0.0.1: live ICY radio, finite files, formats, stalls,
// dropped connections, time-outs and answers that are not audio.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "engine/engine.h"
#include "engine_test_util.h"
#include "net_test_util.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::HttpConnection;
using corvellum::test::HttpRequest;
using corvellum::test::LocalHttpServer;
using namespace std::chrono_literals;

class UrlSourceTest : public EngineTest {
  protected:
    // Saves the current net config before installing a 3 s time-out, a 500 ms buffer and a 50%
    // prebuffer, so each test starts from the same settings. Tests that change more fields start
    // from GetNetConfig() and so keep these values.
    void SetUp() override {
        saved_ = GetNetConfig();
        NetConfig c;
        c.timeoutMs = 3000;
        c.bufferMs = 500;
        c.prebufferPercent = 50;
        SetNetConfig(c);
    }
    // Puts back the config saved in SetUp, including any later change a test made, before the base
    // fixture finishes its own teardown.
    void TearDown() override {
        SetNetConfig(saved_);
        EngineTest::TearDown();
    }

    // Encodes a tone into the fixture's directory and returns the file's bytes. A failed encode is
    // recorded as a test failure, but the function still goes on to read the file.
    std::string encode(const std::string& name, double seconds,
                       const std::vector<std::string>& args) {
        const auto path = dir_ / name;
        EXPECT_TRUE(EncodeTone(path, seconds, args));
        return corvellum::test::ReadFile(path);
    }
    // The arguments leave out the ID3v2 header and the Xing frame, so the body starts straight
    // with audio frames. At 128 kbit/s, or 16 000 bytes a second, 10 s is about 160 000 bytes.
    std::string mp3(double seconds = 10) {
        return encode(
            "tone.mp3", seconds,
            {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"});
    }

    // Reads up to `frames` from a source, waiting while it buffers; stops at its end.
    static std::vector<float> ReadFrames(Handle source, int frames, int channels,
                                         std::chrono::milliseconds limit = 10s) {
        // Holds interleaved samples, so the frames read so far are out.size() / channels.
        std::vector<float> out;
        // Sized for 4096 frames of every channel, which matches the cap on each request below.
        std::vector<float> block(4096 * channels);
        const auto end = std::chrono::steady_clock::now() + limit;
        // Stops at whichever comes first: enough frames or the deadline. For example, with frames
        // = 10000 the requests are 4096, then 4096, then 1808.
        while (int(out.size() / channels) < frames && std::chrono::steady_clock::now() < end) {
            const int want = std::min(4096, frames - int(out.size() / channels));
            const int got = ReadSource(source, block.data(), want);
            // A negative count is taken as an error or an end, and the loop stops there.
            if (got < 0) break;
            // Zero frames from a source that is not waiting means it has ended. Zero while it
            // waits means it is buffering, so the loop polls again after 2 ms instead of spinning.
            if (got == 0) {
                if (!IsSourceWaiting(source)) break;
                std::this_thread::sleep_for(2ms);
                continue;
            }
            // Copies only the got frames times channels samples that were filled, not the whole
            // block.
            out.insert(out.end(), block.begin(), block.begin() + got * channels);
        }
        return out;
    }

    // Root mean square over every sample, for example 0.5 for a constant 0.5. An empty vector
    // gives 0, which avoids a division by zero. The tests use a threshold of 0.03 to tell a tone
    // from silence.
    static double Rms(const std::vector<float>& s) {
        double sum = 0;
        for (float v : s) sum += double(v) * v;
        return s.empty() ? 0 : std::sqrt(sum / s.size());
    }

    // The config as it was before SetUp, restored in TearDown.
    NetConfig saved_;
};

TEST_F(UrlSourceTest, IcyRadioKeepsHeadersAndFiresMetaOncePerTitleChange) {
    // The full 10 s tone is the audio fed to the radio server.
    const std::string audio = mp3();
    // Titles change only well past what opening and the small buffer read ahead.
    auto titleOf = [](int block) -> std::string {
        // Blocks 0 to 19 carry A, 20 to 23 carry B, 24 to 27 carry C, and block 28 onward carries
        // D. Over the 40 blocks read, that makes exactly three changes.
        if (block < 20) return "Artist - A";
        if (block < 24) return "Artist - B";
        if (block < 28) return "Artist - C";
        return "Artist - D";
    };
    LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
        ServeIcyRadio(req, conn, audio, titleOf);
    });
    const Handle source = CreateUrlSource(server.Url("/radio"), kSourceStatus);
    ASSERT_NE(source, 0u) << LastError();
    // One request in total shows that opening made a single connection, with no probe before it.
    ASSERT_EQ(server.RequestCount(), 1u);
    const HttpRequest req = server.Requests()[0];
    // The client asks for interleaved metadata and sends the user agent of a default NetConfig,
    // which is the one SetUp installed.
    EXPECT_EQ(req.Header("Icy-MetaData"), "1");
    EXPECT_EQ(req.Header("User-Agent"), NetConfig().userAgent);

    // A live stream reports -1 for both length in frames and length in bytes, and refuses a seek.
    EXPECT_EQ(GetLengthFrames(source), -1);  // live
    EXPECT_EQ(GetLengthBytes(source), -1);
    EXPECT_FALSE(SetPositionSeconds(source, 1.0));

    std::vector<std::string> icy, http;
    // Each icy header must appear both in the icy tag list and in the full HTTP header list.
    ASSERT_TRUE(GetTagList(source, TagKind::kIcy, &icy));
    ASSERT_TRUE(GetTagList(source, TagKind::kHttp, &http));
    for (const char* line : {"icy-name: Test Radio", "icy-genre: Jazz", "icy-br: 128"}) {
        EXPECT_NE(std::find(icy.begin(), icy.end(), line), icy.end()) << line;
        EXPECT_NE(std::find(http.begin(), http.end(), line), http.end()) << line;
    }
    float bitrate = 0;
    ASSERT_TRUE(GetAttribute(source, Attribute::kBitrate, &bitrate));
    EXPECT_NEAR(bitrate, 128, 1);

    std::string meta;
    // Before any read, the meta tag already holds the first block's title, so opening has already
    // read past the first metadata block.
    ASSERT_TRUE(GetTagBytes(source, TagKind::kMeta, &meta));
    EXPECT_EQ(meta, "StreamTitle='Artist - A';");

    // Atomic because the sync callback may run on a thread other than the test's.
    std::atomic<int> fired{0};
    ASSERT_NE(SetSync(
                  source, SyncKind::kMeta, [&] { ++fired; }, false),
              0u);
    // 40 blocks of 8 KiB at 128 kbit/s are about 20 s of audio.
    const auto samples = ReadFrames(source, 44100 * 20, 2, 20s);
    EXPECT_GT(Rms(samples), 0.03);
    ASSERT_TRUE(GetTagBytes(source, TagKind::kMeta, &meta));
    EXPECT_EQ(meta, "StreamTitle='Artist - D';");
    // Title A was already in place before the sync was set, so only the three later changes count.
    EXPECT_EQ(fired.load(), 3);  // B, C, D; repeated blocks are no change
    EXPECT_TRUE(FreeStream(source));
}

TEST_F(UrlSourceTest, FiniteFileIsSeekableHasLengthAndFiresDownloadOnce) {
    // A 6 s file is served with ServeFile as audio/mpeg.
    const std::string audio = mp3(6);
    LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
        ServeFile(req, conn, audio, "audio/mpeg");
    });
    const Handle source = CreateUrlSource(server.Url("/song.mp3"), kSourceStatus);
    ASSERT_NE(source, 0u) << LastError();
    // The length is allowed a 0.15 s tolerance for the encoder's padding.
    EXPECT_NEAR(GetLengthSeconds(source), 6.0, 0.15);
    EXPECT_GT(GetLengthBytes(source), 0);

    std::atomic<int> downloads{0};
    // Counted across the whole read: the download must be reported exactly once.
    ASSERT_NE(SetSync(
                  source, SyncKind::kDownload, [&] { ++downloads; }, true),
              0u);
    // A finite file opened without the block flag accepts a seek.
    ASSERT_TRUE(SetPositionSeconds(source, 4.0)) << LastError();
    EXPECT_NEAR(GetPositionSeconds(source), 4.0, 0.01);
    const auto rest = ReadFrames(source, 44100 * 10, 2);
    // What is left after 4 s of a 6 s file, give or take the decoder's padding.
    EXPECT_NEAR(double(rest.size() / 2) / 44100, 2.0, 0.1);
    EXPECT_GT(Rms(rest), 0.03);
    // Once the whole file has been read, the source is no longer waiting for data.
    EXPECT_FALSE(IsSourceWaiting(source));
    EXPECT_EQ(downloads.load(), 1);

    // A download sync set after the fact still runs, once.
    std::atomic<int> late{0};
    // The count is checked straight after SetSync returns, with no wait, so the late callback must
    // already have run by then.
    EXPECT_NE(SetSync(
                  source, SyncKind::kDownload, [&] { ++late; }, true),
              0u);
    EXPECT_EQ(late.load(), 1);
    FreeStream(source);

    // Block mode reads as the data arrives: no seeking.
    const Handle blocked = CreateUrlSource(server.Url("/song.mp3"), kSourceStatus | kSourceBlock);
    ASSERT_NE(blocked, 0u) << LastError();
    EXPECT_FALSE(SetPositionSeconds(blocked, 1.0));
    EXPECT_EQ(LastError(), kErrorNotAvailable);
    FreeStream(blocked);
}

// One format to serve: a trace name, the file name and path, the encoder arguments, and the
// container name that GetChannelInfo is expected to report.
struct FormatCase {
    const char* name;
    const char* file;
    std::vector<std::string> args;
    const char* container;
};

TEST_F(UrlSourceTest, RadioFormatsPlayThroughTheAnyFormatOpener) {
    // AAC is written as ADTS so the raw stream carries its own framing. Vorbis and Opus are both
    // in Ogg, so both expect "ogg".
    const FormatCase cases[] = {
        {"mp3", "a.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, "mp3"},
        {"aac", "a.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}, "aac"},
        {"vorbis", "a.ogg", {"-c:a", "libvorbis"}, "ogg"},
        {"opus", "a.opus", {"-c:a", "libopus", "-f", "ogg"}, "ogg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = encode(c.file, 3, c.args);
        LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
            // Every case is served with the same generic content type, yet each expects a
            // different container, so the container has to be found from the body itself.
            ServeFile(req, conn, body, "application/octet-stream");
        });
        const Handle source = CreateUrlSourceAnyFormat(server.Url(std::string("/") + c.file));
        ASSERT_NE(source, 0u) << LastError();
        ChannelInfo info;
        ASSERT_TRUE(GetChannelInfo(source, &info));
        EXPECT_EQ(info.container, c.container);
        // Asks for exactly one second, that is sampleRate frames at the source's own rate and
        // channel count.
        const auto samples = ReadFrames(source, info.sampleRate, info.channels);
        EXPECT_EQ(int(samples.size()), info.sampleRate * info.channels);
        EXPECT_GT(Rms(samples), 0.03);
        FreeStream(source);
    }
}

TEST_F(UrlSourceTest, HlsPlaylistPlays) {
    const auto hlsDir = dir_ / "hls";
    std::filesystem::create_directories(hlsDir);
    // Cuts a 4 s tone into segments of about 1 s, seg0.ts and onward. A list size of 0 keeps every
    // segment in the VOD playlist.
    ASSERT_TRUE(EncodeTone(
        hlsDir / "list.m3u8", 4,
        {"-c:a", "aac", "-b:a", "96k", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0",
         "-hls_playlist_type", "vod", "-hls_segment_filename", (hlsDir / "seg%d.ts").string()}));
    LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
        // Maps the request target, without its leading slash, to a file under hlsDir.
        const auto path = hlsDir / req.target.substr(1);
        // Targets containing ".." and files that do not exist get a 404 instead of a file.
        if (req.target.find("..") != std::string::npos || !std::filesystem::exists(path)) {
            conn.Respond(404, "missing");
            return;
        }
        // The content type is chosen by extension: the playlist type for .m3u8 and MPEG-TS for the
        // segments.
        ServeFile(req, conn, corvellum::test::ReadFile(path),
                  req.target.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t");
    });
    const Handle source = CreateUrlSourceAnyFormat(server.Url("/list.m3u8"));
    ASSERT_NE(source, 0u) << LastError();
    ChannelInfo info;
    ASSERT_TRUE(GetChannelInfo(source, &info));
    EXPECT_EQ(info.container, "hls");
    // Crosses segment boundaries.
    const auto samples = ReadFrames(source, info.sampleRate * 3, info.channels);
    EXPECT_EQ(int(samples.size()), info.sampleRate * 3 * info.channels);
    EXPECT_GT(Rms(samples), 0.03);
    FreeStream(source);
}

TEST_F(UrlSourceTest, StallShowsAsStalledThenResumesAndTheEndFires) {
    const std::string audio = mp3(6);
    // A third of a 6 s file is about 2 s of audio.
    const std::size_t firstPart = audio.size() / 3;  // about 2 s
    NetConfig c = GetNetConfig();
    // Reconnect attempts are given 1000 ms.
    c.reconnectWindowMs = 1000;
    SetNetConfig(c);
    std::atomic<bool> resume{false};
    std::atomic<int> connections{0};
    LocalHttpServer server([&](const HttpRequest&, HttpConnection& conn) {
        // fetch_add returns the previous count, so only the first connection sees 0. Every later
        // one gets a 404.
        if (connections.fetch_add(1) > 0) {
            conn.Respond(404, "gone");  // the station is off the air for good
            return;
        }
        if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
        conn.Write(std::string_view(audio).substr(0, firstPart));
        // Keeps the connection open without writing until the test sets resume. The handler quits
        // if Wait returns false.
        while (!resume.load()) {
            if (!conn.Wait(10ms)) return;
        }
        conn.Write(std::string_view(audio).substr(firstPart));
        conn.Close();  // the stream ends once reconnecting has failed, it does not hang
    });
    // Output goes to a file, so StopAndReadOutput can measure how much was played.
    StartFileOutput();
    const Handle source = CreateUrlSource(server.Url("/live"), kSourceStatus);
    ASSERT_NE(source, 0u) << LastError();
    // Wraps the source in a playable stream, and the end sync is set on that stream.
    const Handle stream = CreateSourceStream(source);
    ASSERT_NE(stream, 0u);
    std::atomic<int> ends{0};
    ASSERT_NE(SetSync(
                  stream, SyncKind::kEnd, [&] { ++ends; }, true),
              0u);
    ASSERT_TRUE(Play(stream));

    // Polls every 2 ms until the stream's state matches want, and gives up at the limit.
    auto waitFor = [&](ActiveState want, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (IsActive(stream) == want) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    };
    // The stream shows kStalled once the first 2 s have been consumed and no more data comes.
    ASSERT_TRUE(waitFor(ActiveState::kStalled, 5s));
    // After a further 300 ms, well under the 3 s time-out, the stream must still be stalled and
    // must not have ended.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(IsActive(stream), ActiveState::kStalled);  // still waiting, not ended
    EXPECT_EQ(ends.load(), 0);
    resume = true;
    // The fast output may play the rest within one poll: the full output below shows it resumed.
    ASSERT_TRUE(WaitUntilStopped(stream, 10));
    EXPECT_TRUE(WaitForEnd(ends));
    EXPECT_EQ(ends.load(), 1);
    // At least two connections: after the close, the client tried again and got the 404.
    EXPECT_GE(connections.load(), 2);
    const auto out = StopAndReadOutput();
    // Everything the server sent was played.
    EXPECT_NEAR(double(out.frames()) / out.sampleRate, 6.0, 0.3);
}

// How a live server loses its listener: a reset connection, an orderly close, or one that stops
// sending.
enum class Loss { kReset, kClose, kStall };

TEST_F(UrlSourceTest, DroppedRadioReconnectsOnceAndKeepsItsMetadata) {
    const std::string audio = mp3();
    for (const Loss loss : {Loss::kReset, Loss::kClose, Loss::kStall}) {
        // Names each loss kind in the failure output.
        SCOPED_TRACE(loss == Loss::kReset ? "reset" : loss == Loss::kClose ? "close" : "stall");
        std::atomic<int> connections{0};
        LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
            // Every connection after the first is served as an ICY radio whose title is always
            // "After".
            if (connections.fetch_add(1) > 0) {
                ServeIcyRadio(req, conn, audio, [](int) { return std::string("After"); });
                return;
            }
            // About 2 s of audio, then the connection is lost.
            if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}, {"icy-metaint", "8192"}}))
                return;
            // 4 blocks of 8192 bytes make 32 768 bytes, about 2 s at 16 000 bytes a second.
            for (int block = 0; block < 4; ++block) {
                std::string piece = audio.substr(std::size_t(block) * 8192, 8192);
                piece += IcyBlock("StreamTitle='Before';");
                if (!conn.Write(piece)) return;
            }
            if (loss == Loss::kReset) {
                conn.Wait(1s);  // the client has read it all by then
                conn.Abort();
                return;
            }
            if (loss == Loss::kClose) {
                conn.Close();
                return;
            }
            // Stall case: the connection stays open and silent until the client leaves, so only
            // the 3 s time-out can notice the loss.
            while (conn.Wait(50ms)) {
            }
        });
        const Handle source = CreateUrlSource(server.Url("/radio"), kSourceStatus);
        ASSERT_NE(source, 0u) << LastError();
        std::atomic<int> reconnecting{0}, reconnected{0}, metas{0};
        SetSync(
            source, SyncKind::kReconnecting, [&] { ++reconnecting; }, false);
        SetSync(
            source, SyncKind::kReconnected, [&] { ++reconnected; }, false);
        SetSync(
            source, SyncKind::kMeta, [&] { ++metas; }, false);
        // Well past the loss (the stall takes the 3 s time-out to notice).
        const auto samples = ReadFrames(source, 44100 * 6, 2, 20s);
        // Exactly 264 600 frames: no frames are missing across the reconnect.
        EXPECT_EQ(int(samples.size() / 2), 44100 * 6);
        EXPECT_GT(Rms(samples), 0.03);
        EXPECT_EQ(reconnecting.load(), 1);
        EXPECT_EQ(reconnected.load(), 1);
        // Exactly two connections: one reconnect, with no extra attempts.
        EXPECT_EQ(connections.load(), 2);
        std::string meta;
        ASSERT_TRUE(GetTagBytes(source, TagKind::kMeta, &meta));
        // The meta tag now holds the title from the second connection.
        EXPECT_EQ(meta, "StreamTitle='After';");
        EXPECT_GE(metas.load(), 1);
        // A live source that has reconnected is still waiting for more data.
        EXPECT_TRUE(IsSourceWaiting(source));  // live: still going
        FreeStream(source);
    }
}

TEST_F(UrlSourceTest, RadioThatNeverComesBackEndsAfterTheReconnectWindow) {
    NetConfig c = GetNetConfig();
    // A window of 1.5 s. Every later attempt is aborted, so the window runs out.
    c.reconnectWindowMs = 1500;
    SetNetConfig(c);
    const std::string audio = mp3(4);
    std::atomic<int> connections{0};
    LocalHttpServer server([&](const HttpRequest&, HttpConnection& conn) {
        if (connections.fetch_add(1) > 0) {
            conn.Abort();  // every later attempt is turned away
            return;
        }
        if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
        // Half of the 4 s file is about 2 s of audio, sent before the abort.
        conn.Write(std::string_view(audio).substr(0, audio.size() / 2));
        conn.Wait(200ms);
        conn.Abort();
    });
    StartFileOutput();
    const Handle source = CreateUrlSource(server.Url("/live"), 0);
    ASSERT_NE(source, 0u) << LastError();
    std::atomic<int> reconnecting{0}, reconnected{0}, failed{0}, ends{0};
    SetSync(
        source, SyncKind::kReconnecting, [&] { ++reconnecting; }, false);
    SetSync(
        source, SyncKind::kReconnectFailed, [&] { ++failed; }, false);
    SetSync(
        source, SyncKind::kReconnected, [&] { ++reconnected; }, false);
    const Handle stream = CreateSourceStream(source);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(SetSync(
                  stream, SyncKind::kEnd, [&] { ++ends; }, true),
              0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream, 15));
    // The whole run, including the reconnect window, has to finish in under 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(WaitForEnd(ends));
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(reconnecting.load(), 1);
    EXPECT_EQ(reconnected.load(), 0);
    // The failure is reported once, and kReconnected never fires.
    EXPECT_EQ(failed.load(), 1);
    EXPECT_GE(connections.load(), 2);
    const auto out = StopAndReadOutput();
    // What arrived before the loss was played.
    EXPECT_NEAR(double(out.frames()) / out.sampleRate, 2.0, 0.5);
}

TEST_F(UrlSourceTest, SilentServerTimesOutOnceInTheConfiguredTime) {
    NetConfig c = GetNetConfig();
    // Lowered to 1000 ms so the time-out is quick to see.
    c.timeoutMs = 1000;
    SetNetConfig(c);
    LocalHttpServer server([](const HttpRequest&, HttpConnection& conn) {
        // Takes the request and never answers, holding the connection until the client leaves.
        while (conn.Wait(50ms)) {
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CreateUrlSourceAnyFormat(server.Url("/never")), 0u);
    EXPECT_EQ(LastError(), kErrorTimeout);
    // The 4 s bound leaves room above the 1 s time-out for scheduling.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(server.RequestCount(), 1u);  // no further attempts after a time-out
}

TEST_F(UrlSourceTest, BadAnswersFailWithTheirErrorNumber) {
    NetConfig c = GetNetConfig();
    c.timeoutMs = 1500;
    SetNetConfig(c);
    // The fixed seed 7 makes the garbage the same on every run.
    std::mt19937 random(7);
    // 256 KiB of random bytes sent with an audio/mpeg type, so the type alone must not make the
    // body pass as audio.
    std::string garbage(256 * 1024, '\0');
    for (auto& ch : garbage) ch = char(random());
    LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
        if (req.target == "/html") {
            conn.Respond(200, "<!DOCTYPE html><html><body><h1>Radio</h1></body></html>",
                         {{"Content-Type", "text/html"}});
        } else if (req.target == "/garbage") {
            conn.Respond(200, garbage, {{"Content-Type", "audio/mpeg"}});
        } else if (req.target == "/redirect-loop") {
            // Redirects to its own path, so following it never reaches an answer.
            conn.Respond(302, "", {{"Location", "/redirect-loop"}});
        } else if (req.target == "/endless-header") {
            // Starts a header line and never ends it, writing 1 KiB at a time until a write fails
            // or the client leaves.
            conn.Write("HTTP/1.1 200 OK\r\nX-Long: ");
            while (conn.Write(std::string(1024, 'a')) && conn.Wait(1ms)) {
            }
        } else {
            // Any other target gets a 404 with an HTML body.
            conn.Respond(404, "<html>Not here</html>", {{"Content-Type", "text/html"}});
        }
    });
    // The URL is taken before Stop, so it points at a port that no longer accepts connections.
    LocalHttpServer closed([](const HttpRequest&, HttpConnection&) {});
    const std::string refusedUrl = closed.Url("/x");
    closed.Stop();

    // HTML and garbage bodies expect kErrorFileForm. The endless header expects kErrorTimeout. A
    // missing page, a redirect loop, a refused connection and an ftp URL all expect
    // kErrorFileOpen.
    const std::pair<std::string, int> cases[] = {
        {server.Url("/html"), kErrorFileForm},
        {server.Url("/garbage"), kErrorFileForm},
        {server.Url("/missing"), kErrorFileOpen},
        {server.Url("/endless-header"), kErrorTimeout},
        {server.Url("/redirect-loop"), kErrorFileOpen},
        {refusedUrl, kErrorFileOpen},
        {"ftp://127.0.0.1/x.mp3", kErrorFileOpen},
    };
    for (const auto& [url, error] : cases) {
        SCOPED_TRACE(url);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CreateUrlSourceAnyFormat(url), 0u);
        EXPECT_EQ(LastError(), error);
        // Every case has to fail in under 8 s, given the 1.5 s time-out set above.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    }
}

TEST_F(UrlSourceTest, BogusMetadataLengthPlaysWhatItCan) {
    NetConfig c = GetNetConfig();
    // A short window of 500 ms, so the stream ends soon after the 404.
    c.reconnectWindowMs = 500;
    SetNetConfig(c);
    const std::string audio = mp3(8);
    std::atomic<int> connections{0};
    LocalHttpServer server([&](const HttpRequest&, HttpConnection& conn) {
        // The station is gone once this answer ends: the stream ends after reconnecting fails.
        if (connections.fetch_add(1) > 0) {
            conn.Respond(404, "gone");
            return;
        }
        if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}, {"icy-metaint", "8192"}})) {
            return;
        }
        // Every block claims the longest length (4080 bytes) but holds a short title: the
        // client swallows audio as metadata and must resynchronise.
        for (std::size_t at = 0; at < audio.size(); at += 8192) {
            std::string piece = audio.substr(at, 8192);
            if (piece.size() < 8192) break;
            piece += '\xff';
            piece += "StreamTitle='x';";
            if (!conn.Write(piece)) return;
        }
    });
    const Handle source = CreateUrlSource(server.Url("/bogus"), 0);
    ASSERT_NE(source, 0u) << LastError();
    // Asks for 30 s, more than exists, so ReadFrames returns when the source ends.
    const auto samples = ReadFrames(source, 44100 * 30, 2);
    // More than one second of audio has to survive the bad metadata lengths.
    EXPECT_GT(samples.size() / 2, 44100u);
    // After reconnecting fails, the source has ended and is no longer waiting.
    EXPECT_FALSE(IsSourceWaiting(source));
    FreeStream(source);
}

// Repeats `body` forever as a headerless live stream.
void ServeEndless(HttpConnection& conn, const std::string& body, const std::string& type) {
    // Headers only, then the same body written again and again until a write fails.
    if (!conn.WriteHead(200, {{"Content-Type", type}})) return;
    while (conn.Write(body)) {
    }
}

TEST_F(UrlSourceTest, EachOpenConnectsOnce) {
    const std::string audio = mp3(3);
    const std::string aac = encode("a.aac", 3, {"-c:a", "aac", "-b:a", "128k", "-f", "adts"});
    // error 0 means the open is expected to succeed. seekable marks the case whose request count
    // is taken from a plain open.
    struct Case {
        const char* name;
        std::function<void(const HttpRequest&, HttpConnection&)> serve;
        int error;  // 0: opens
        bool seekable = false;
    };
    const Case cases[] = {
        {"mp3 station",
         [&](const HttpRequest& req, HttpConnection& conn) {
             ServeIcyRadio(req, conn, audio, [](int) { return std::string("x"); });
         },
         0},
        {"aac station",
         [&](const HttpRequest&, HttpConnection& conn) { ServeEndless(conn, aac, "audio/aacp"); },
         0},
        {"finite file",
         [&](const HttpRequest& req, HttpConnection& conn) {
             ServeFile(req, conn, audio, "audio/mpeg");
         },
         0, true},
        {"web page",
         [&](const HttpRequest&, HttpConnection& conn) {
             conn.Respond(200, "<!DOCTYPE html><html><body>Listen live!</body></html>",
                          {{"Content-Type", "text/html"}});
         },
         kErrorFileForm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, so RequestCount counts only this one open.
        LocalHttpServer server(c.serve);
        const Handle source = CreateUrlSourceAnyFormat(server.Url("/stream"));
        if (c.error == 0) {
            ASSERT_NE(source, 0u) << LastError();
        } else {
            EXPECT_EQ(source, 0u);
            EXPECT_EQ(LastError(), c.error);
        }
        // Freed only when the open succeeded.
        if (source) FreeStream(source);
        std::size_t expected = 1;
        if (c.seekable) {
            // Reading a file's tail for its tags and coming back costs FFmpeg range requests
            // within the one open: as many as a single plain open makes.
            LocalHttpServer single(c.serve);
            const Handle plain = CreateUrlSource(single.Url("/stream"), kSourceStatus);
            ASSERT_NE(plain, 0u) << LastError();
            FreeStream(plain);
            expected = single.RequestCount();
        }
        EXPECT_EQ(server.RequestCount(), expected);
    }
}

enum class RangeAnswer { kLate, kRefused, kStalled };

TEST_F(UrlSourceTest, SeekReturnsAtOnceAndTheReaderCarriesItOut) {
    const std::string audio = mp3(10);
    for (const RangeAnswer answer :
         {RangeAnswer::kLate, RangeAnswer::kRefused, RangeAnswer::kStalled}) {
        SCOPED_TRACE(int(answer));
        NetConfig c = GetNetConfig();
        // The stall must not be seen before the test has looked at the seek under way.
        c.timeoutMs = answer == RangeAnswer::kStalled ? 3000 : 30000;
        SetNetConfig(c);
        std::atomic<bool> armed{false};
        std::atomic<bool> answerNow{false};
        std::atomic<int> delayed{0};
        LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
            // Holds only requests for the song that carry a Range not starting at 0. The opening
            // request and other.mp3 are served at once.
            if (armed.load() && req.target == "/song.mp3" && !req.Header("Range").empty() &&
                req.Header("Range") != "bytes=0-") {
                ++delayed;
                // No answer until the test has seen the seek under way: a seek that waited
                // for the server would still be waiting here.
                while (!answerNow.load()) {
                    // Waits for answerNow, and ends the handler if the client goes away.
                    if (!conn.Wait(5ms)) return;
                }
                if (answer == RangeAnswer::kRefused) {
                    conn.Respond(503, "busy");
                    return;
                }
                // When stalled, it sends nothing for up to 60 s, leaving the reader's 3 s time-out
                // to end the request.
                if (answer == RangeAnswer::kStalled && !conn.Wait(60s)) return;
            }
            ServeFile(req, conn, audio, "audio/mpeg");
        });
        const Handle song = CreateUrlSource(server.Url("/song.mp3"), kSourceStatus);
        ASSERT_NE(song, 0u) << LastError();
        const Handle other = CreateUrlSource(server.Url("/other.mp3"), kSourceStatus);
        ASSERT_NE(other, 0u) << LastError();
        std::atomic<int> failed{0};
        SetSync(
            song, SyncKind::kSeekFailed, [&] { ++failed; }, false);
        // Exactly 4 s: 176 400 frames, or 352 800 samples.
        ASSERT_EQ(ReadFrames(song, 44100 * 4, 2).size(), 44100u * 4 * 2);
        // Armed only after the 4 s read, so only the seek's range requests are held.
        armed = true;

        // Backwards, so that FFmpeg cannot read its way there on the open connection.
        ASSERT_TRUE(SetPositionSeconds(song, 1.0)) << LastError();
        // A relative seek while the first is under way starts from its target.
        ASSERT_TRUE(SetPositionFrames(song, GetPositionFrames(song) + 44100));
        EXPECT_NEAR(GetPositionSeconds(song), 2.0, 0.001);
        float block[64];
        // While the seek is pending, a read returns no frames and the source reports that it is
        // waiting.
        EXPECT_EQ(ReadSource(song, block, 32), 0);
        EXPECT_TRUE(IsSourceWaiting(song));
        // Other sources go on meanwhile.
        EXPECT_EQ(ReadFrames(other, 44100, 2, 20s).size(), 44100u * 2);
        answerNow = true;

        const auto rest = ReadFrames(song, 44100 * 20, 2, 40s);
        if (answer == RangeAnswer::kLate) {
            EXPECT_EQ(failed.load(), 0);
            // The seek succeeds, and a 10 s file read from 2 s leaves about 8 s.
            EXPECT_NEAR(double(rest.size() / 2) / 44100, 8.0, 0.1);
        } else {
            // Playback went on from 4 s with nothing dropped.
            EXPECT_EQ(failed.load(), 1);
            // kSeekFailed fires once. Reading goes on from 4 s, where it had stopped, which leaves
            // 10 − 4 = 6 s.
            EXPECT_NEAR(double(rest.size() / 2) / 44100, 6.0, 0.2);
        }
        // At least one request was held, so the seek really did go to the server.
        EXPECT_GE(delayed.load(), 1);  // the seek did go back to the server
        EXPECT_GT(Rms(rest), 0.03);
        // 11 s is past the 10 s length, so the seek is refused with kErrorPosition.
        EXPECT_FALSE(SetPositionSeconds(song, 11.0));
        EXPECT_EQ(LastError(), kErrorPosition);
        FreeStream(song);
        FreeStream(other);
    }
}

TEST_F(UrlSourceTest, FreeReturnsPromptlyWhateverTheReaderIsDoing) {
    NetConfig c = GetNetConfig();
    c.timeoutMs = 30000;
    // A 100 ms buffer fills at once from a fast server, so the reader is already waiting for room
    // when the source is freed.
    c.bufferMs = 100;
    SetNetConfig(c);
    const std::string audio = mp3(2);
    // The reader fills its small buffer at once and waits for room when the free comes.
    int slow = 0;
    // 4 rounds of 250 make 1000 create-and-free pairs.
    for (int round = 0; round < 4; ++round) {
        LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
            ServeIcyRadio(req, conn, audio, [](int) { return std::string("x"); });
        });
        for (int i = 0; i < 250; ++i) {
            const Handle source = CreateUrlSource(server.Url("/fast"), 0);
            ASSERT_NE(source, 0u) << LastError();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(FreeStream(source));
            if (std::chrono::steady_clock::now() - start > 2s) ++slow;
        }
    }
    EXPECT_EQ(slow, 0);

    // The reader sits in a network read that gets no data.
    LocalHttpServer stalled([&](const HttpRequest&, HttpConnection& conn) {
        if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
        conn.Write(std::string_view(audio).substr(0, 16 * 1024));
        while (conn.Wait(50ms)) {
        }
    });
    const Handle source = CreateUrlSource(stalled.Url("/stall"), 0);
    ASSERT_NE(source, 0u) << LastError();
    // Drains what arrived within 1.5 s. After that the reader is blocked on the network, and the
    // 30 s time-out cannot end it first.
    ReadFrames(source, 44100 * 10, 2, 1500ms);
    EXPECT_TRUE(IsSourceWaiting(source));
    const auto start = std::chrono::steady_clock::now();
    // The free must return in under 2 s even though the read could block for up to 30 s.
    EXPECT_TRUE(FreeStream(source));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(UrlSourceTest, CancelEndsAPendingOpenAtOnce) {
    NetConfig c = GetNetConfig();
    // With 30 s, only the cancel flag can end the open quickly.
    c.timeoutMs = 30000;
    SetNetConfig(c);
    const std::string audio = mp3(2);
    LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
        // Two paths send headers, while /no-answer sends nothing at all.
        if (req.target == "/headers-then-nothing" || req.target == "/byte-per-second") {
            if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
        }
        // /byte-per-second writes the next single byte of audio each second while the client stays
        // connected.
        for (std::size_t at = 0; conn.Wait(1s); ++at) {
            if (req.target == "/byte-per-second" && !conn.Write(audio.substr(at, 1))) return;
        }
    });
    for (const char* path : {"/no-answer", "/headers-then-nothing", "/byte-per-second"}) {
        SCOPED_TRACE(path);
        const CancelFlag cancel = MakeCancelFlag();
        // Sets the flag 300 ms into the open.
        std::thread canceller([&] {
            std::this_thread::sleep_for(300ms);
            cancel->store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CreateUrlSourceAnyFormat(server.Url(path), cancel), 0u);
        EXPECT_EQ(LastError(), kErrorCancelled);
        // The open must end in under 2 s, far below the 30 s time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        // Joined before the iteration ends, because the thread uses cancel by reference and cancel
        // goes out of scope with the loop body.
        canceller.join();
    }
}

}  // namespace
}  // namespace corvellum::engine::test
