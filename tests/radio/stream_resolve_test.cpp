/*
 * Tests how a station row becomes a playable stream address: telling playlist and HLS urls apart
 * by path, reading PLS and M3U text, following playlist chains, asking the kIHeart and kTuneIn
 * endpoints for candidates, and letting the user pick one. Most tests use TableFetcher, whose
 * asked, headers and kinds logs show exactly which urls were fetched and how; one test uses a
 * local server to check endless and oversized answers through CurlRadioFetcher. Across the
 * sources, only http and https addresses are expected to come out.
 */
#include "radio/stream_resolve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "radio/radio_fixtures.h"
#include "support/local_http_server.h"
#include "support/recording_ui_port.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;
using test::TableFetcher;

const RadioHosts kHosts{"http://rb", "http://tunein", "http://iheart"};

TEST(StreamResolve, PlaylistUrlsByTheirPath) {
    // Only the path decides, in any letter case: query and fragment are ignored, so a.PLS?x=1.mp3
    // is a playlist while a.mp3?list=.pls is not; am3u lacks the dot, a.m3u8x is another
    // extension, and .m3u8 counts as HLS rather than playlist.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"http://h/a.PLS?x=1.mp3", true}, {"http://h/a.m3u", true},
        {"http://h/a.pls#frag", true},    {"http://h/am3u", false},
        {"http://h/a.m3u8x", false},      {".pls", false},
        {"http://h/a.m3u8", false},       {"http://h/a.mp3?list=.pls", false},
    };
    for (const auto& [url, playlist] : cases) EXPECT_EQ(IsPlaylistUrl(url), playlist) << url;
    EXPECT_TRUE(IsHlsUrl("https://h/live/master.M3U8?token=1"));
    EXPECT_FALSE(IsHlsUrl("https://h/live.m3u"));
}

TEST(StreamResolve, FirstStreamOfATextPlaylist) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[playlist]\nNumberOfEntries=1\nFile1= http://s/1 \t\r\nTitle1=One\n", "http://s/1"},
        {"[Playlist]\r\nfile1=\r\nFile2=http://s/2\r\n", ""},  // blank File1, no line of its own
        {"[playlist]\nFile1=\nhttp://s/line\n", "http://s/line"},
        {"#EXTM3U\n#EXTINF:-1,x\n  http://s/m3u \r\nhttp://s/second\n", "http://s/m3u"},
        {"HTTP://upper\nhttps://s/lower\n", "https://s/lower"},
        {"http://s/bare", "http://s/bare"},
        {"<html>http://not/first</html>", ""},
        {"", ""},
    };
    for (const auto& [text, url] : cases) EXPECT_EQ(FirstStreamInPlaylist(text), url) << text;
}

TEST(StreamResolve, CandidatesWithTheirLabels) {
    using List = std::vector<StreamCandidate>;
    // Labels come from TitleN for PLS and the #EXTINF text for M3U; an untitled PLS entry is
    // labelled "Stream N" after its File number, so File3 becomes Stream 3, and relative.mp3 is
    // left out.
    EXPECT_EQ(PlaylistCandidates("[playlist]\nFile1=http://a\nTitle1=Alpha\nFile3=http://c\n"
                                 "Title3=Gamma\n"),
              (List{{"http://a", "Alpha"}, {"http://c", "Gamma"}}));
    EXPECT_EQ(PlaylistCandidates("[playlist]\nFile1=http://a\nFile3=http://c\n"),
              (List{{"http://a", "Stream 1"}, {"http://c", "Stream 3"}}));
    EXPECT_EQ(PlaylistCandidates("#EXTM3U\n#EXTINF:-1,Jazz\nhttp://j\n#EXTINF:-1,\nrelative.mp3\n"
                                 "http://k\n"),
              (List{{"http://j", "Jazz"}, {"http://k", "Stream 2"}}));
}

// The chain runs 1.pls, 2.m3u, 3.pls, 4.m3u; after three fetches resolution stops and returns
// 4.m3u unfetched. Starting at 3.pls the chain needs two fetches and ends at the stream.
TEST(StreamResolve, PlaylistChainIsCappedAtThreeFetches) {
    TableFetcher fetcher;
    fetcher.Text("http://h/1.pls", "[playlist]\nFile1=http://h/2.m3u\n");
    fetcher.Text("http://h/2.m3u", "http://h/3.pls\n");
    fetcher.Text("http://h/3.pls", "[playlist]\nFile1=http://h/4.m3u\n");
    fetcher.Text("http://h/4.m3u", "http://h/stream.mp3\n");
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/1.pls"), "http://h/4.m3u");
    EXPECT_EQ(fetcher.asked,
              (std::vector<std::string>{"http://h/1.pls", "http://h/2.m3u", "http://h/3.pls"}));
    for (const RadioFetchKind kind : fetcher.kinds) EXPECT_EQ(kind, RadioFetchKind::kPlaylist);

    fetcher.asked.clear();
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/3.pls"), "http://h/stream.mp3");
    EXPECT_EQ(fetcher.asked.size(), 2u);
}

TEST(StreamResolve, LoopsAudioAndHlsAnswers) {
    TableFetcher fetcher;
    // a.pls and b.pls point at each other; resolution ends after two fetches with an empty result,
    // before the three-fetch cap is reached.
    fetcher.Text("http://h/a.pls", "[playlist]\nFile1=http://h/b.pls\n");
    fetcher.Text("http://h/b.pls", "[playlist]\nFile1=http://h/a.pls\n");
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/a.pls"), "");
    EXPECT_EQ(fetcher.asked.size(), 2u);

    // An audio content type marks the answer as the stream itself, so the .pls url comes back
    // unchanged.
    fetcher.Audio("http://h/really-audio.pls");
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/really-audio.pls"),
              "http://h/really-audio.pls");
    // The #EXT-X tags make this an HLS answer, so the playlist url is kept rather than its
    // segment.
    fetcher.Text("http://h/live.m3u",
                 "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://h/seg1.ts\n");
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/live.m3u"), "http://h/live.m3u");
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/missing.pls"), "");
    // A server may not point the engine at a local file or another scheme.
    for (const char* entry :
         {"/etc/passwd", "file:///etc/passwd", "C:\\music\\a.mp3", "ftp://h/a"}) {
        // Each entry that is a path or a non-http scheme leaves the resolution empty.
        fetcher.Text("http://h/local.pls", std::string("[playlist]\nFile1=") + entry + "\n");
        EXPECT_EQ(ResolvePlaylistUrl(fetcher, "http://h/local.pls"), "") << entry;
    }
}

TEST(StreamResolve, IHeartStreams) {
    TableFetcher fetcher;
    // The shoutcast and secure shoutcast fields decode to the same address and are listed once,
    // and the empty secure_hls_stream is skipped, leaving three labelled candidates.
    fetcher.Text("http://iheart/api/v2/content/liveStations/1001", R"({"hits":[{"id":1001,
        "name":"KISS","streams":{"shoutcast_stream":"http:\/\/s\/kiss.mp3",
        "secure_shoutcast_stream":"http:\/\/s\/kiss.mp3","pls_stream":"http://s/kiss.pls",
        "hls_stream":"https://s/kiss.m3u8","secure_hls_stream":""}}]})");
    fetcher.Text("http://s/kiss.pls", "[playlist]\nFile1=http://s/from-pls.mp3\n");
    using List = std::vector<StreamCandidate>;
    EXPECT_EQ(IHeartStreamCandidates(fetcher, kHosts, "1001"),
              (List{{"http://s/kiss.mp3", "Shoutcast"},
                    {"http://s/kiss.pls", "PLS"},
                    {"https://s/kiss.m3u8", "HLS"}}));
    // The PLS is resolved; the HLS address goes to the engine untouched.
    const StationResult station{"KISS", "", "1001", "", "", 0, RadioSource::kIHeart};
    fetcher.asked.clear();
    // StreamCandidates fetches the PLS and substitutes its File1, while the m3u8 url is never
    // fetched.
    EXPECT_EQ(StreamCandidates(fetcher, kHosts, station), (List{{"http://s/kiss.mp3", "Shoutcast"},
                                                                {"http://s/from-pls.mp3", "PLS"},
                                                                {"https://s/kiss.m3u8", "HLS"}}));
    EXPECT_EQ(std::count(fetcher.asked.begin(), fetcher.asked.end(), "https://s/kiss.m3u8"), 0);
    // The station lookup, the first fetch, carries the JSON Accept header; ResolveStreamUrl then
    // takes the first candidate.
    EXPECT_EQ(fetcher.headers[0], "Accept: application/json\r\n");
    EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, station), "http://s/kiss.mp3");

    fetcher.Text("http://iheart/api/v2/content/liveStations/7",
                 R"({"streams":{"hls_stream":"https://s/only.m3u8"}})");
    fetcher.asked.clear();
    // With only an HLS field, the lookup is the single fetch and the m3u8 url is returned
    // unchanged.
    EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, {"H", "", "7", "", "", 0, RadioSource::kIHeart}),
              "https://s/only.m3u8");
    EXPECT_EQ(fetcher.asked.size(), 1u);
    // An id that is not digits is never put into a URL.
    fetcher.asked.clear();
    // A path-like id and an empty id both give nothing without any fetch.
    EXPECT_TRUE(IHeartStreamCandidates(fetcher, kHosts, "1/../../x").empty());
    EXPECT_EQ(IHeartStreamUrl(fetcher, kHosts, ""), "");
    EXPECT_TRUE(fetcher.asked.empty());
}

TEST(StreamResolve, TuneInCandidatesWithoutPlaylistsOrDuplicates) {
    TableFetcher fetcher;
    const std::string tune = "http://tunein/Tune.ashx?id=s1";
    // Tune.ashx answers one address per line; the .pls line, the repeated a.mp3 and httpfoo:/local
    // are left out, while labels keep the line number, so b.aac is Stream 4.
    fetcher.Text(tune,
                 "http://s/a.mp3\nhttp://s/list.pls\nhttp://s/a.mp3\nhttp://s/b.aac\n"
                 "httpfoo:/local\n");
    using List = std::vector<StreamCandidate>;
    EXPECT_EQ(TuneInCandidates(fetcher, tune),
              (List{{"http://s/a.mp3", "Stream 1"}, {"http://s/b.aac", "Stream 4"}}));
    // One playlist line: its streams follow it.
    fetcher.Text(tune, "http://s/one.pls\n");
    fetcher.Text("http://s/one.pls",
                 "[playlist]\nFile1=http://s/x\nTitle1=X\nFile2=http://s/x\n"
                 "File3=http://s/y\n");
    EXPECT_EQ(TuneInCandidates(fetcher, tune),
              (List{{"http://s/x", "X"}, {"http://s/y", "Stream 3"}}));
    const StationResult station{"T", tune, "", "", "", 0, RadioSource::kTuneIn};
    // ResolveStreamUrl takes the first candidate, X's address.
    EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, station), "http://s/x");
    EXPECT_TRUE(TuneInCandidates(fetcher, "http://tunein/none").empty());
    // Radio Browser rows carry their url.
    const StationResult rb{"R", "http://s/direct", "", "", "", 0, RadioSource::kRadioBrowser};
    EXPECT_EQ(StreamCandidates(fetcher, kHosts, rb), (List{{"http://s/direct", "Stream"}}));
    EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, rb), "http://s/direct");
}

// Only web addresses reach the player, whichever directory named them.
TEST(StreamResolve, EveryDirectoryGivesOnlyWebAddresses) {
    // Non-web schemes, bare paths, a one-slash http:/ and an httpx scheme. Each is tried as a
    // kRadioBrowser url, as a line of a Tune.ashx answer and as a kTuneIn row url, with a fresh
    // TableFetcher per value.
    const char* const notWeb[] = {
        "file:///etc/passwd",
        "/home/user/music/a.mp3",
        "ytdl://ytsearch:x",
        "subfile,,start,0,end,100,,:/etc/passwd",
        "data:audio/mpeg;base64,AAAA",
        "ftp://s/a.mp3",
        "httpx://s/a.mp3",
        "http:/s/a.mp3",
    };
    for (const char* url : notWeb) {
        TableFetcher fetcher;
        const StationResult rb{"R", url, "", "", "", 0, RadioSource::kRadioBrowser};
        EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, rb), "") << url;
        EXPECT_TRUE(StreamCandidates(fetcher, kHosts, rb).empty()) << url;
        const std::string tune = "http://tunein/Tune.ashx?id=s1";
        fetcher.Text(tune, std::string(url) + "\n");
        const StationResult ti{"T", tune, "", "", "", 0, RadioSource::kTuneIn};
        EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, ti), "") << url;
        EXPECT_TRUE(StreamCandidates(fetcher, kHosts, ti).empty()) << url;
        const StationResult direct{"T", url, "", "", "", 0, RadioSource::kTuneIn};
        EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, direct), "") << url;
        EXPECT_TRUE(StreamCandidates(fetcher, kHosts, direct).empty()) << url;
    }
    TableFetcher fetcher;
    const StationResult rb{"R", "HTTPS://s/direct", "", "", "", 0, RadioSource::kRadioBrowser};
    EXPECT_EQ(ResolveStreamUrl(fetcher, kHosts, rb), "HTTPS://s/direct");
}

TEST(StreamResolve, AnAudioAnswerToAPlaylistLinkIsNotRead) {
    // The "playlist" is an endless stream; the fetch must not wait for its end.
    LocalHttpServer server([](const HttpRequest& request, HttpConnection& c) {
        // /radio.pls sends audio/mpeg chunks until a write or wait fails; /huge.m3u sends comment
        // lines under a playlist type until a write fails. Both must finish within the 10 s check,
        // and the small playlist is read normally.
        if (request.target == "/radio.pls") {
            if (!c.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
            const std::string chunk(4096, '\xFF');
            while (c.Write(chunk) && c.Wait(std::chrono::milliseconds(20))) {
            }
        } else if (request.target == "/huge.m3u") {
            if (!c.WriteHead(200, {{"Content-Type", "audio/x-mpegurl"}})) return;
            const std::string line = "#" + std::string(1000, 'x') + "\n";
            while (c.Write(line)) {
            }
        } else {
            c.Respond(200, "http://s/ok.mp3\n", {{"Content-Type", "audio/x-mpegurl"}});
        }
    });
    CurlRadioFetcher fetcher;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, server.Url("/radio.pls")), server.Url("/radio.pls"));
    // Endless text is cut at the playlist bound: nothing comes of it.
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, server.Url("/huge.m3u")), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ResolvePlaylistUrl(fetcher, server.Url("/small.m3u")), "http://s/ok.mp3");
}

TEST(StreamResolve, SeveralStreamsAreChosenFromANumberedMenu) {
    test::RecordingUiPort ui;
    const std::vector<StreamCandidate> three = {
        {"http://s/a", "Shoutcast"}, {"http://s/b", "PLS"}, {"http://s/c", "HLS"}};
    // menuChoice 2 picks the third candidate, and menus records the labels shown. After reset the
    // menu is dismissed with no url; a single candidate is returned without a menu, so menus holds
    // two after four calls.
    ui.menuChoice = 2;
    ChosenStream chosen = ChooseStream(ui, three);
    EXPECT_EQ(chosen.url, "http://s/c");
    EXPECT_FALSE(chosen.dismissed);
    ASSERT_EQ(ui.menus.size(), 1u);
    EXPECT_EQ(ui.menus[0], (std::vector<std::string>{"Shoutcast", "PLS", "HLS"}));
    // Dismissed: no url, and the caller stays silent.
    ui.menuChoice.reset();
    chosen = ChooseStream(ui, three);
    EXPECT_TRUE(chosen.dismissed);
    EXPECT_EQ(chosen.url, "");
    // One stream needs no menu; none gives nothing to say but "no url".
    chosen = ChooseStream(ui, {{"http://s/only", "Stream"}});
    EXPECT_EQ(chosen.url, "http://s/only");
    chosen = ChooseStream(ui, {});
    EXPECT_FALSE(chosen.dismissed);
    EXPECT_EQ(chosen.url, "");
    EXPECT_EQ(ui.menus.size(), 2u);
}

}  // namespace
}  // namespace corvellum
