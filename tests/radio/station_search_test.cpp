/*
 * Runs the directory search functions through CurlRadioFetcher against a local HTTP server,
 * checking both the rows parsed from recorded or hand-written answers and the exact request
 * targets and headers sent. DirectoryServer maps a path to a canned body, so one server answers
 * for all three hosts of RadioHosts. Further cases feed empty, HTML, truncated and unreachable
 * answers to show the searches give no rows, and a cancel flag is shown to stop a fetch the server
 * never answers.
 */
#include "radio/station_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "radio/radio_fixtures.h"
#include "support/local_http_server.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;

// Serves a body per path (query ignored); anything else is a 404 page.
class DirectoryServer {
  public:
    // The handler drops the query before lookup, so a test serves by path alone and reads the full
    // query back through Targets; an unknown path gets a 404 with an HTML body.
    DirectoryServer()
        : server_([this](const HttpRequest& request, HttpConnection& c) {
              const std::string path = request.target.substr(0, request.target.find('?'));
              const auto found = bodies_.find(path);
              if (found == bodies_.end()) {
                  c.Respond(404, "<html><body>Not here</body></html>",
                            {{"Content-Type", "text/html"}});
              } else {
                  c.Respond(200, found->second, {{"Content-Type", "application/json"}});
              }
          }) {}

    void Serve(const std::string& path, std::string body) { bodies_[path] = std::move(body); }
    // All three hosts share one base url, so a search reaches this server whichever directory it
    // targets.
    RadioHosts Hosts() const {
        const std::string base = server_.Url("");
        return {base, base, base};
    }
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const HttpRequest& r : server_.Requests()) targets.push_back(r.target);
        return targets;
    }
    std::vector<HttpRequest> Requests() const { return server_.Requests(); }

  private:
    // Declared before server_, so it is built before the handler can run and is destroyed after
    // the server that reads it.
    std::map<std::string, std::string> bodies_;  // filled before the first request
    LocalHttpServer server_;
};

TEST(StationSearch, RadioBrowserRequestsAndRows) {
    DirectoryServer server;
    server.Serve("/json/stations/search",
                 test::WireMockBody("api/radio-browser/wiremock_stations_search_hamburg.json"));
    CurlRadioFetcher fetcher;
    const std::vector<StationResult> rows = SearchRadioBrowser(fetcher, server.Hosts(), "jazz", "");
    ASSERT_EQ(rows.size(), 94u);
    // url_resolved is empty here: the url stands in.
    EXPECT_EQ(rows[0], (StationResult{"1000 Hamburg", "https://stream.laut.fm/1000hamburg", "",
                                      "Germany", "MP3", 128, RadioSource::kRadioBrowser}));
    EXPECT_EQ(rows[93].url,
              "http://zeppelin-stelle-radio.stream.laut.fm/"
              "zeppelin-stelle-radio?t302=2025-04-27_09-45-14&uuid=fc3fa0a6-9185-4455-b3e4-"
              "d0f3989615df");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const StationResult& r) { return r.name == "Gábor Hering"; }));
    // The line joins the name, the country in parentheses and the bitrate as [128k].
    EXPECT_EQ(StationResultLine(rows[0]), "1000 Hamburg (Germany) [128k]");

    // The three targets show how the query is built: limit and hidebroken lead; a name alone adds
    // name=, a country alone adds country= plus order=clickcount&reverse=true, and both add name
    // then country without the ordering. Spaces become +, the apostrophe %27 and ô %C3%B4.
    SearchRadioBrowser(fetcher, server.Hosts(), "", "France");
    SearchRadioBrowser(fetcher, server.Hosts(), "café del", "Côte d'Ivoire");
    const std::vector<std::string> targets = server.Targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0], "/json/stations/search?limit=100&hidebroken=true&name=jazz");
    EXPECT_EQ(targets[1],
              "/json/stations/search?limit=100&hidebroken=true&country=France&order=clickcount&"
              "reverse=true");
    EXPECT_EQ(targets[2],
              "/json/stations/search?limit=100&hidebroken=true&name=caf%C3%A9+del&country=C%C3%"
              "B4te+d%27Ivoire");
}

TEST(StationSearch, CountryListInAnswerOrder) {
    DirectoryServer server;
    server.Serve("/json/countries",
                 test::WireMockBody("api/radio-browser/wiremock_countries.json"));
    CurlRadioFetcher fetcher;
    // The list keeps the answer's order rather than sorting it: Andorra first, The United Arab
    // Emirates second and Latvia last of 128, under a request ordered by stationcount, reversed.
    const std::vector<std::string> countries = LoadCountryList(fetcher, server.Hosts());
    ASSERT_EQ(countries.size(), 128u);
    EXPECT_EQ(countries[0], "Andorra");
    EXPECT_EQ(countries[1], "The United Arab Emirates");
    EXPECT_EQ(countries.back(), "Latvia");
    EXPECT_EQ(server.Targets(),
              std::vector<std::string>{
                  "/json/countries?hidebroken=true&order=stationcount&reverse=true"});
}

TEST(StationSearch, TuneInReadsAudioOutlinesOnly) {
    struct Case {
        const char* fixture;
        std::vector<std::string> names;
    };
    // Each fixture is served at /Search.ashx and searched for "rock & roll", which must go out as
    // query=rock+%26+roll so the ampersand stays inside the term. The root-links fixture yields no
    // rows, and the angola fixture is read although it lacks an XML declaration.
    const std::vector<Case> cases = {
        {"api/tunein/tunein_browse_krakow_audio_outlines.opml",
         {"Anty Radio 101.3 (Rock)", "KRK.FM 102.4 (Top 40-Pop)",
          "PR R Krakow Nowy Sacz 90.0 (Rock)", "PR R Krakow Tarnow 101.0 (Rock)"}},
        {"api/tunein/tunein_browse_angola_no_xmldecl.opml", {"L.A.C FM 95.5 (Portuguese Music)"}},
        {"api/tunein/tunein_browse_root_links.opml", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A fresh server per case keeps Targets down to this case's single request.
        DirectoryServer server;
        server.Serve("/Search.ashx", test::FixtureText(c.fixture));
        CurlRadioFetcher fetcher;
        const std::vector<StationResult> rows =
            SearchTuneIn(fetcher, server.Hosts(), "rock & roll");
        std::vector<std::string> names;
        for (const StationResult& r : rows) names.push_back(r.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(server.Targets(), std::vector<std::string>{"/Search.ashx?query=rock+%26+roll"});
    }
    // Parsed directly, the first outline gives its text as name, the Tune.ashx URL as given, its
    // subtext as subtitle, bitrate 96 and empty station id and codec.
    const std::vector<StationResult> krakow = ParseTuneInOutlines(
        test::FixtureText("api/tunein/tunein_browse_krakow_audio_outlines.opml"));
    ASSERT_FALSE(krakow.empty());
    EXPECT_EQ(krakow[0], (StationResult{"Anty Radio 101.3 (Rock)",
                                        "http://opml.radiotime.com/Tune.ashx?id=s76368", "",
                                        "Rockowo Bezkompromisowi", "", 96, RadioSource::kTuneIn}));
}

TEST(StationSearch, IHeartFirstEndpointWithHits) {
    DirectoryServer server;
    // Of four hits three become rows: the "../../admin" id is dropped, while both the number 1001
    // and the string "1002" are accepted as ids. An empty name becomes call letters and
    // description joined by " - ", and the subtitle is city and state joined by ", ", or whichever
    // of them is present.
    server.Serve("/api/v2/content/liveStations", R"({"total":3,"hits":[
        {"id":1001,"name":"WXKS - KISS 108","callLetters":"WXKS","city":"Boston","state":"MA",
         "markets":[{"name":"BOSTON-MA"}]},
        {"id":"1002","name":"","description":"Jazz \u00e0 la carte","callLetters":"WJZZ",
         "city":"Boston"},
        {"id":"../../admin","name":"Bad id"},
        {"id":1004,"name":"Hot 97","state":"NY"}]})");
    CurlRadioFetcher fetcher;
    const std::vector<StationResult> rows = SearchIHeart(fetcher, server.Hosts(), "kiss fm");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (StationResult{"WXKS - KISS 108", "", "1001", "Boston, MA", "", 0,
                                      RadioSource::kIHeart}));
    EXPECT_EQ(rows[1].name, "WJZZ - Jazz à la carte");
    EXPECT_EQ(rows[1].subtitle, "Boston");
    EXPECT_EQ(rows[2].name, "Hot 97");
    EXPECT_EQ(rows[2].subtitle, "NY");
    const std::vector<HttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v2/content/liveStations?countryCode=US&limit=20&q=kiss+fm");
    EXPECT_EQ(requests[0].HeaderValues("Accept"),
              (std::vector<std::string>{"*/*", "application/json"}));
}

TEST(StationSearch, IHeartFallsBackToTheSecondEndpoint) {
    DirectoryServer server;
    // The first endpoint answers JSON without hits, so a second request goes to
    // /api/v3/search/all; only entries under results.stations become rows, and the artists list
    // gives none.
    server.Serve("/api/v2/content/liveStations", R"({"error":"gone"})");
    server.Serve("/api/v3/search/all",
                 R"({"results":{"stations":{"results":[{"id":42,"name":"Talk 42"}]}},
                    "artists":{"results":[{"id":7,"name":"Not a station"}]}})");
    CurlRadioFetcher fetcher;
    const std::vector<StationResult> rows = SearchIHeart(fetcher, server.Hosts(), "talk");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Talk 42");
    EXPECT_EQ(rows[0].stationId, "42");
    const std::vector<HttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/api/v3/search/all?keywords=talk&startIndex=0&maxRows=20");
    EXPECT_EQ(requests[1].HeaderValues("Accept"),
              (std::vector<std::string>{"*/*", "application/json"}));
}

TEST(StationSearch, BadAnswersGiveNoRows) {
    // The same body is served at all four search paths so every directory meets it; the entry
    // whose url and url_resolved are both empty gives no row.
    const std::vector<std::pair<const char*, std::string>> answers = {
        {"empty", ""},
        {"empty page",
         test::WireMockBody("api/radio-browser/wiremock_stations_search_empty_page.json")},
        {"html", "<html><body><h1>502 Bad Gateway</h1></body></html>"},
        {"truncated", R"([{"name":"A","url":"http://a/"},{"name":"B","url":"http://b)"},
        {"no url", R"([{"name":"A","url":"","url_resolved":""}])"},
    };
    for (const auto& [label, body] : answers) {
        SCOPED_TRACE(label);
        DirectoryServer server;
        server.Serve("/json/stations/search", body);
        server.Serve("/Search.ashx", body);
        server.Serve("/api/v2/content/liveStations", body);
        server.Serve("/api/v3/search/all", body);
        CurlRadioFetcher fetcher;
        const std::vector<StationResult> rb = SearchRadioBrowser(fetcher, server.Hosts(), "x", "");
        // Of a cut-off answer only the complete objects count.
        EXPECT_EQ(rb.size(), std::string(label) == "truncated" ? 1u : 0u);
        EXPECT_TRUE(SearchTuneIn(fetcher, server.Hosts(), "x").empty());
        EXPECT_TRUE(SearchIHeart(fetcher, server.Hosts(), "x").empty());
    }
    // No server at all.
    CurlRadioFetcher fetcher;
    // Port 1 on the loopback address serves as a host with no server behind it, so both calls must
    // come back empty.
    const RadioHosts nowhere{"http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1"};
    EXPECT_TRUE(SearchRadioBrowser(fetcher, nowhere, "x", "").empty());
    EXPECT_TRUE(LoadCountryList(fetcher, nowhere).empty());
}

TEST(StationSearch, CancelStopsAHostThatNeverAnswers) {
    // The server holds every request for a minute; a second thread sets the fetcher's cancel flag
    // after 300 ms, and the search must then return empty within 10 s.
    LocalHttpServer server(
        [](const HttpRequest&, HttpConnection& c) { c.Wait(std::chrono::seconds(60)); });
    std::atomic<bool> cancel{false};
    CurlRadioFetcher fetcher(&cancel);
    const RadioHosts hosts{server.Url(""), server.Url(""), server.Url("")};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(SearchRadioBrowser(fetcher, hosts, "x", "").empty());
    canceller.join();
    // The progress callback sees the flag within about a second; not the 30 s receive time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace corvellum
