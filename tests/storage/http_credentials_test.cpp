/*
 * Checks HttpGetWithCredentials against a local server that answers 401 with a Basic challenge
 * until the expected Authorization header arrives. The right credentials get the body with status
 * 200 and error code 0. Wrong credentials get the error page back as the result, and empty ones
 * send no Authorization header at all. Credentials are checked to follow a redirect within the
 * same server but never one to another port or host name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/http.h"
#include "storage/http_test_helpers.h"
#include "support/local_http_server.h"

namespace corvellum {
namespace {

using test::BasicAuthorization;
using test::HttpConnection;
using test::HttpRequest;
using test::LocalHttpServer;
using test::ShortLimits;

// Answers 401 with a Basic challenge until the expected credentials arrive.
test::HttpHandler RequireBasic(std::string user, std::string password, std::string body) {
    // The lambda captures by value because the server calls it long after RequireBasic has
    // returned. The whole header is compared with the encoding that BasicAuthorization gives.
    return [=](const HttpRequest& r, HttpConnection& c) {
        if (r.Header("Authorization") == BasicAuthorization(user, password)) {
            c.Respond(200, body);
        } else {
            c.Respond(401, "denied", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
        }
    };
}

TEST(HttpCredentials, AnswersTheChallengeWithTheGivenCredentials) {
    struct Case {
        std::string user;
        std::string password;
    };
    // Besides a plain pair, an empty password must still be sent with the user name, and a
    // non-ASCII user with a space and a colon in the password must match byte for byte.
    const std::vector<Case> cases = {
        {"listener", "s3cret"},
        {"listener", ""},  // a user name alone still goes out, with an empty password
        {"j\xC3\xBCrgen", "pass word:with colon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + ":" + c.password);
        LocalHttpServer server(RequireBasic(c.user, c.password, "<rss>members</rss>"));
        FetchDiagnostics d;
        EXPECT_EQ(
            HttpGetWithCredentials(server.Url("/feed"), c.user, c.password, &d, ShortLimits()),
            "<rss>members</rss>");
        EXPECT_EQ(d.status, 200u);
        EXPECT_EQ(d.errorCode, 0u);
    }
}

TEST(HttpCredentials, WrongOrMissingCredentialsGiveTheErrorPage) {
    LocalHttpServer server(RequireBasic("listener", "s3cret", "members"));
    FetchDiagnostics wrong;
    // A 401 is not a transport failure: the body of the error page is returned and errorCode stays
    // 0.
    EXPECT_EQ(HttpGetWithCredentials(server.Url(), "listener", "guess", &wrong, ShortLimits()),
              "denied");
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_EQ(wrong.errorCode, 0u);

    // The count taken first singles out the one request made with empty credentials, which must
    // carry no Authorization header.
    const std::size_t before = server.RequestCount();
    FetchDiagnostics none;
    EXPECT_EQ(HttpGetWithCredentials(server.Url(), "", "", &none, ShortLimits()), "denied");
    EXPECT_EQ(none.status, 401u);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_FALSE(requests.back().HasHeader("Authorization"));
}

// A relative Location stays on the origin, which gets the credentials again and serves the moved
// content. Another port on the same address, or the same machine under another host name, counts
// as another server: it sees no credentials and answers with its 401 page.
TEST(HttpCredentials, GoOnlyToTheOriginalServerAcrossRedirects) {
    struct Case {
        const char* name;
        bool sameServer;
        std::string host;  // for another server
    };
    const std::vector<Case> cases = {
        {"same server", true, ""},
        {"other port, same address", false, "127.0.0.1"},
        {"other host name", false, "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer other(RequireBasic("listener", "s3cret", "other content"));
        const std::string target =
            c.sameServer ? "/moved"
                         : "http://" + c.host + ":" + std::to_string(other.port()) + "/moved";
        LocalHttpServer origin([target](const HttpRequest& r, HttpConnection& conn) {
            if (r.Header("Authorization") != BasicAuthorization("listener", "s3cret")) {
                conn.Respond(401, "denied", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
            } else if (r.target == "/moved") {
                conn.Respond(200, "moved content");
            } else {
                conn.Respond(302, "", {{"Location", target}});
            }
        });
        const std::string body = HttpGetWithCredentials(origin.Url("/feed"), "listener", "s3cret",
                                                        nullptr, ShortLimits());
        // The same-server case can reach the moved content only if the second request also carried
        // the credentials.
        if (c.sameServer) {
            EXPECT_EQ(body, "moved content");
            continue;
        }
        EXPECT_EQ(body, "denied");
        const auto seen = other.Requests();
        ASSERT_FALSE(seen.empty());
        // Every request the other server saw is checked, not only the last, so no retry carried
        // the header either.
        for (const HttpRequest& r : seen) EXPECT_FALSE(r.HasHeader("Authorization"));
    }
}

}  // namespace
}  // namespace corvellum
