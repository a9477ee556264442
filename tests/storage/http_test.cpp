/*
 * Checks how the fetch functions behave against a local test server when requests succeed or are
 * turned away. Bodies come back whatever the status, each function sends its own request headers,
 * and a body is cut at its first NUL byte, with malformed UTF-8 replaced. Unsupported URL schemes
 * are refused, and redirects are followed within a limit. HttpGet and HttpGetWithCredentials fill
 * a FetchDiagnostics, HttpGetText also takes extra headers, and HttpGetPlain takes only the URL
 * and limits. Handlers either give a fixed reply through Answer or script redirect hops by request
 * target, and the server records each request so tests can inspect what was sent.
 */
#include "storage/http.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/http_test_helpers.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;
using test::ShortLimits;

// Status and body are captured by value, so the returned handler stays valid after the caller's
// arguments are gone.
test::HttpHandler Answer(int status, std::string body) {
    return [status, body](const HttpRequest&, HttpConnection& c) { c.Respond(status, body); };
}

TEST(HttpFetch, ErrorStatusStillGivesTheBody) {
    // A 404 or 500 is not a failure: all three functions return the page, errorCode stays 0, and
    // the diagnostics describe the page as they do for 200.
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        const std::string page = "page for " + std::to_string(status);
        LocalHttpServer server(Answer(status, page));
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(server.Url("/doc"), &d, ShortLimits()), page);
        EXPECT_EQ(d.status, static_cast<unsigned>(status));
        EXPECT_EQ(d.errorCode, 0u);
        EXPECT_EQ(d.errorText, "");
        EXPECT_EQ(d.bytesReceived, page.size());
        EXPECT_EQ(d.preview, page);
        EXPECT_EQ(HttpGetText(server.Url("/doc"), {}, ShortLimits()), page);
        EXPECT_EQ(HttpGetPlain(server.Url("/doc"), ShortLimits()), page);
    }
}

TEST(HttpFetch, EachOperationSendsItsOwnHeaders) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> fetch;
        // The Accept values expected, in the order sent. An empty list means the function sends no
        // Accept header at all.
        std::vector<std::string> accept;
    };
    const std::vector<Case> cases = {
        {"text", [](const std::string& u) { return HttpGetText(u, {}, ShortLimits()); }, {"*/*"}},
        {"text json",
         [](const std::string& u) {
             return HttpGetText(u, "Accept: application/json\r\n", ShortLimits());
         },
         {"*/*", "application/json"}},
        {"get", [](const std::string& u) { return HttpGet(u, nullptr, ShortLimits()); }, {}},
        {"plain", [](const std::string& u) { return HttpGetPlain(u, ShortLimits()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server(Answer(200, "ok"));
        // The percent-escaped query must reach the server byte for byte, neither decoded nor
        // escaped again.
        EXPECT_EQ(c.fetch(server.Url("/search?q=a%20b")), "ok");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, "/search?q=a%20b");
        EXPECT_EQ(requests[0].Header("User-Agent"), "Corvellum/1.0");
        EXPECT_EQ(requests[0].HeaderValues("Accept"), c.accept);
        EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    }
}

TEST(HttpFetch, UrlWithoutPathAsksForRoot) {
    LocalHttpServer server(Answer(200, "root"));
    // The URL stops at the port with no slash, and the request target must still be /.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(HttpGet(url, nullptr, ShortLimits()), "root");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/");
}

TEST(HttpFetch, BodyIsCutAtItsFirstNulByte) {
    const std::string longRun(5000, 'a');
    struct Case {
        std::string body;
        std::string text;
    };
    // In each case the text ends at the first NUL: "abc\0def" gives "abc", a leading NUL gives an
    // empty string, and the long case keeps only the 5000 'a' bytes.
    const std::vector<Case> cases = {
        {std::string("abc\0def", 7), "abc"},
        {std::string("\0abc", 4), ""},
        // Beyond the first read buffer: the whole rest is dropped, not just that piece.
        {longRun + std::string(1, '\0') + std::string(5000, 'b'), longRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        LocalHttpServer server(Answer(200, c.body));
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(server.Url(), &d, ShortLimits()), c.text);
        // bytesReceived still counts the whole body, for example 7 for the first case, so the cut
        // happens after the body is received, not during the transfer.
        EXPECT_EQ(d.bytesReceived, c.body.size());
        // The preview is at most the first 400 bytes of the cut text: 400 'a' bytes in the long
        // case, and the whole text in the short ones.
        EXPECT_EQ(d.preview, c.text.substr(0, 400));
        EXPECT_EQ(HttpGetText(server.Url(), {}, ShortLimits()), c.text);
        EXPECT_EQ(HttpGetPlain(server.Url(), ShortLimits()), c.text);
    }
}

TEST(HttpFetch, MalformedUtf8AndCutPreviewBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    // 399 bytes, then a two-byte character straddling the 400-byte preview boundary.
    const std::string body = std::string(399, 'x') + "\xC3\xA9" + "ok\xFF";
    LocalHttpServer server(Answer(200, body));
    FetchDiagnostics d;
    EXPECT_EQ(HttpGet(server.Url(), &d, ShortLimits()),
              std::string(399, 'x') + "\xC3\xA9" + "ok" + replacement);
    EXPECT_EQ(d.preview, std::string(399, 'x') + replacement);
    EXPECT_EQ(d.bytesReceived, body.size());
}

TEST(HttpFetch, EmptyBodyIsToldApartFromFailureByDiagnostics) {
    // A 204 with no body and a refused connection both return an empty string. Only status 204
    // with errorCode 0, against status 0 with a non-zero code, tells them apart.
    LocalHttpServer server(Answer(204, ""));
    FetchDiagnostics empty;
    EXPECT_EQ(HttpGet(server.Url(), &empty, ShortLimits()), "");
    EXPECT_EQ(empty.status, 204u);
    EXPECT_EQ(empty.errorCode, 0u);
    EXPECT_EQ(empty.bytesReceived, 0u);

    const std::string deadUrl = server.Url();
    // Keeping the URL and stopping the server gives an address that no longer answers.
    server.Stop();
    FetchDiagnostics failed;
    EXPECT_EQ(HttpGet(deadUrl, &failed, ShortLimits()), "");
    EXPECT_EQ(failed.status, 0u);
    EXPECT_NE(failed.errorCode, 0u);
}

TEST(HttpScheme, DiagnosticOperationsRefuseAnythingButExactHttpOrHttps) {
    LocalHttpServer server(Answer(200, "should not be fetched"));
    // The scheme check here is case-sensitive. Uppercase or mixed-case http, other schemes, a
    // missing scheme and an empty string are all refused with kUnsupportedUrlSchemeText and
    // errorCode 0, which sets this refusal apart from a libcurl error.
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port()) + "/";
    for (const std::string& url : {"HTTP://" + hostPort, "Https://" + hostPort, "ftp://" + hostPort,
                                   std::string("file:///etc/passwd"), hostPort, std::string()}) {
        SCOPED_TRACE(url);
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(url, &d, ShortLimits()), "");
        EXPECT_EQ(d.errorText, kUnsupportedUrlSchemeText);
        EXPECT_EQ(d.errorCode, 0u);
        FetchDiagnostics withCredentials;
        EXPECT_EQ(HttpGetWithCredentials(url, "u", "p", &withCredentials, ShortLimits()), "");
        EXPECT_EQ(withCredentials.errorText, kUnsupportedUrlSchemeText);
    }
    // Zero requests shows every URL was rejected before any connection was made.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpScheme, TextFetchTakesWebSchemesInAnyCaseAndNothingElse) {
    LocalHttpServer server(Answer(200, "fetched"));
    // Unlike the diagnostic functions, HttpGetText accepts an uppercase scheme.
    EXPECT_EQ(
        HttpGetText("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/", {}, ShortLimits()),
        "fetched");

    test::TempDir dir;
    test::WriteFile(dir / "local.txt", "local secret");
    const std::string fileUrl = "file://" + (dir / "local.txt").string();
    // A readable local file behind a file URL still yields nothing from the text and plain
    // functions.
    EXPECT_EQ(HttpGetText(fileUrl, {}, ShortLimits()), "");
    EXPECT_EQ(HttpGetPlain(fileUrl, ShortLimits()), "");
}

TEST(HttpRedirect, FollowsEveryRedirectStatus) {
    // Each redirect status points to /final through a relative Location, and every one must be
    // followed to the 200 answer.
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        LocalHttpServer server([status](const HttpRequest& r, HttpConnection& c) {
            if (r.target == "/final") {
                c.Respond(200, "arrived");
            } else {
                c.Respond(status, "moved", {{"Location", "/final"}});
            }
        });
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(server.Url("/start"), &d, ShortLimits()), "arrived");
        EXPECT_EQ(d.status, 200u);
        EXPECT_EQ(HttpGetText(server.Url("/start"), {}, ShortLimits()), "arrived");
    }
}

// Only an address moved for good is taken as the new one: a chain of permanent redirects up to
// the first temporary one or the answer, never past a temporary one.
TEST(HttpRedirect, APermanentMoveIsToldWithTheAddressItLedTo) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> hops;  // status and Location from /a, /b, ...
        std::string movedTo;                            // path, or empty
    };
    // With 301 then 302, the new address is /b, because the hop from /b was temporary. With 302
    // then 301, there is none, because the very first hop was temporary.
    const Case cases[] = {
        {"301", {{301, "/b"}}, "/b"},
        {"308", {{308, "/b"}}, "/b"},
        {"301 then 308", {{301, "/b"}, {308, "/c"}}, "/c"},
        {"301 then 302", {{301, "/b"}, {302, "/c"}}, "/b"},
        {"302 then 301", {{302, "/b"}, {301, "/c"}}, ""},
        {"307", {{307, "/b"}}, ""},
        {"no redirect", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server([&c](const HttpRequest& r, HttpConnection& conn) {
            // The second character of the target picks the hop: /a is 0 and /b is 1. The first
            // path past the listed hops gets the 200 feed.
            const std::size_t hop = static_cast<std::size_t>(r.target[1] - 'a');
            if (hop < c.hops.size()) {
                conn.Respond(c.hops[hop].first, "moved", {{"Location", c.hops[hop].second}});
            } else {
                conn.Respond(200, "feed");
            }
        });
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(server.Url("/a"), &d, ShortLimits()), "feed");
        // movedTo holds a full URL on the same server, so the expected path is turned into one
        // through Url.
        EXPECT_EQ(d.movedTo, c.movedTo.empty() ? "" : server.Url(c.movedTo));
    }
    // A move to an address that then fails is no new address.
    LocalHttpServer broken([](const HttpRequest& r, HttpConnection& c) {
        if (r.target == "/a") {
            c.Respond(301, "moved", {{"Location", "/b"}});
        } else {
            c.Respond(404, "gone");
        }
    });
    FetchDiagnostics d;
    HttpGet(broken.Url("/a"), &d, ShortLimits());
    // The status reported is the final 404, not the 301 that led there.
    EXPECT_EQ(d.status, 404u);
    EXPECT_EQ(d.movedTo, "");
}

TEST(HttpRedirect, EndlessRedirectsStopAtTheLimit) {
    LocalHttpServer server([](const HttpRequest& r, HttpConnection& c) {
        // Every answer redirects to its own target plus "x", so the chain never ends by itself.
        c.Respond(302, "again", {{"Location", r.target + "x"}});
    });
    HttpLimits limits = ShortLimits();
    limits.maxRedirects = 3;
    FetchDiagnostics d;
    EXPECT_EQ(HttpGet(server.Url("/r"), &d, limits), "");
    EXPECT_EQ(d.errorCode, static_cast<unsigned>(CURLE_TOO_MANY_REDIRECTS));
    EXPECT_FALSE(d.errorText.empty());
    // With maxRedirects at 3, the server sees the first request plus three followed redirects, 4
    // in all, before the fetch gives up.
    EXPECT_EQ(server.RequestCount(), 4u);
}

TEST(HttpRedirect, RedirectToAnotherSchemeIsRefused) {
    test::TempDir dir;
    test::WriteFile(dir / "local.txt", "local secret");
    // A redirect to a file, ftp or gopher URL must be refused with CURLE_UNSUPPORTED_PROTOCOL. As
    // a result, none of the three functions returns the local file's contents.
    for (const std::string& target :
         {"file://" + (dir / "local.txt").string(), std::string("ftp://127.0.0.1:1/x"),
          std::string("gopher://127.0.0.1:1/x")}) {
        SCOPED_TRACE(target);
        LocalHttpServer server([target](const HttpRequest&, HttpConnection& c) {
            c.Respond(302, "moved", {{"Location", target}});
        });
        FetchDiagnostics d;
        EXPECT_EQ(HttpGet(server.Url(), &d, ShortLimits()), "");
        EXPECT_EQ(d.errorCode, static_cast<unsigned>(CURLE_UNSUPPORTED_PROTOCOL));
        EXPECT_EQ(HttpGetText(server.Url(), {}, ShortLimits()), "");
        EXPECT_EQ(HttpGetPlain(server.Url(), ShortLimits()), "");
    }
}

TEST(HttpErrorText, GivesLibcurlsMessageTrimmed) {
    // Code 0, which is success in libcurl, gives an empty text.
    EXPECT_EQ(HttpErrorText(0), "");
    EXPECT_EQ(HttpErrorText(99999), "");
    for (CURLcode code : {CURLE_COULDNT_CONNECT, CURLE_OPERATION_TIMEDOUT, CURLE_PARTIAL_FILE,
                          CURLE_FILESIZE_EXCEEDED, CURLE_COULDNT_RESOLVE_HOST}) {
        SCOPED_TRACE(code);
        const std::string text = HttpErrorText(code);
        ASSERT_FALSE(text.empty());
        // The text must be a prefix of libcurl's own message and must not end in a period, CR, LF
        // or space, so trailing punctuation and whitespace are trimmed off.
        EXPECT_TRUE(std::string(curl_easy_strerror(code)).starts_with(text));
        EXPECT_EQ(std::string(".\r\n ").find(text.back()), std::string::npos);
    }
}

}  // namespace
}  // namespace corvellum
