/*
 * Checks how service base URLs and the update repository are chosen from a built-in default, the
 * value in the file's NetworkSection, and an environment value passed in as a string.
 * ServiceBaseWith returns either a normalized url or an error naming the setting at fault, and
 * ServiceBaseUrlWith returns just the url. IsLoopbackHost decides when plain http may stay http;
 * another host is moved to https for services whose default uses it. The last test writes a
 * Settings through WriteSettings and reads it back with ReadSettings.
 */
#include "settings/network_hosts.h"

#include <gtest/gtest.h>

#include "settings/ini_document.h"
#include "settings/settings_file.h"

namespace corvellum {
namespace {

TEST(NetworkHosts, BaseUrlFromDefaultsFileAndEnvironment) {
    NetworkSection n;
    struct Case {
        WebService service;
        std::string fileValue;  // empty = keep default
        const char* env;
        std::string expected;
    };
    const Case cases[] = {
        {WebService::RadioBrowser, "", nullptr, "https://all.api.radio-browser.info"},
        {WebService::TuneIn, "", nullptr, "http://opml.radiotime.com"},
        {WebService::ITunes, "", "http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
        {WebService::IHeart, "", "http://localhost:9000", "http://localhost:9000"},
        // Plain http towards another machine is upgraded for a service that speaks https.
        {WebService::GitHubApi, "http://example.org", nullptr, "https://example.org"},
        {WebService::TuneIn, "http://example.org:81", nullptr, "http://example.org:81"},
        {WebService::YouTubeWeb, "m.example.org", nullptr, "https://m.example.org"},
        // Blank in the file: the default host.
        {WebService::YouTubeApi, "  ", nullptr, "https://www.googleapis.com"},
        // The environment wins over the file.
        {WebService::RadioBrowser, "rb.example.org", "http://127.0.0.1:1", "http://127.0.0.1:1"},
        {WebService::RadioBrowser, "", "http://[::1]:8080", "http://[::1]:8080"},
        {WebService::RadioBrowser, "", "http://127.0.0.5:8080/", "http://127.0.0.5:8080"},
        // A name that only starts like a loopback address is another machine: https.
        {WebService::RadioBrowser, "", "http://127.attacker.example",
         "https://127.attacker.example"},
        {WebService::ITunes, "", "http://127.0.0.1.example.org:80",
         "https://127.0.0.1.example.org:80"},
        {WebService::ITunes, "", "http://[::2]:80", "https://[::2]:80"},
        {WebService::ITunes, "", "HTTP://LocalHost:9", "http://LocalHost:9"},
    };
    for (const Case& c : cases) {
        NetworkSection section;
        // One file value is copied into every host field, so the same case works for whichever
        // service it names; an empty value leaves the defaults.
        if (!c.fileValue.empty())
            section.radioBrowserHost = section.tuneInHost = section.iTunesHost =
                section.iHeartHost = section.gitHubApiBase = section.gitHubWebBase =
                    section.youTubeApiBase = section.youTubeWebBase = c.fileValue;
        // The environment value is passed directly, so these cases never touch the process
        // environment.
        const ServiceBase base = ServiceBaseWith(section, c.service, c.env);
        EXPECT_TRUE(base.ok()) << base.error;
        EXPECT_EQ(base.url, c.expected) << c.fileValue << " / " << (c.env ? c.env : "-");
    }
}

// A value that is not a host is an error, from the file or the environment: the request never
// goes to the public host instead.
TEST(NetworkHosts, InvalidValuesAreErrorsNotTheDefault) {
    struct Case {
        std::string fileValue;
        const char* env;
        const char* named;  // the setting the error names
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/api", nullptr, "RadioBrowserHost"},
        {"rb.example.org", "http://127.0.0.1:8080/v2", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://user@127.0.0.1:8080", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "not a host", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://127.0.0.1:99999", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://127.0.0.1:", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://127.0.0.1:80x", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://[::1", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://[not-v6]:80", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://host?x=1", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://host#x", "CORVELLUM_RADIOBROWSER_URL"},
        {"", "http://", "CORVELLUM_RADIOBROWSER_URL"},
        {"ftp://rb.example.org", nullptr, "RadioBrowserHost"},
        {"rb.example.org\r\nX: y", nullptr, "RadioBrowserHost"},
    };
    // A bad value must give an empty url and an error naming its source: RadioBrowserHost for the
    // file, CORVELLUM_RADIOBROWSER_URL for the environment. A path, user info, a port that is out
    // of range, empty or not a number, a broken bracket, a query, a fragment, another scheme and a
    // line break all count as bad.
    for (const Case& c : cases) {
        NetworkSection section;
        section.radioBrowserHost = c.fileValue;
        const ServiceBase base = ServiceBaseWith(section, WebService::RadioBrowser, c.env);
        EXPECT_FALSE(base.ok()) << c.fileValue << " / " << (c.env ? c.env : "-");
        EXPECT_EQ(base.url, "") << c.fileValue << " / " << (c.env ? c.env : "-");
        EXPECT_NE(base.error.find(c.named), std::string::npos) << base.error;
        // The url-only helper also gives an empty string, so a caller that reads only the url gets
        // no host at all.
        EXPECT_EQ(ServiceBaseUrlWith(section, WebService::RadioBrowser, c.env), "");
    }
}

// Loopback means a 127.x.x.x address, localhost in any case, or bracketed ::1 in short or full
// form, each with an optional numeric port. Names that only begin like these, mapped IPv4 forms,
// unbracketed ::1, and malformed ports or brackets are not loopback.
TEST(NetworkHosts, LoopbackIsAnAddressInTheLoopbackRangeOrLocalhost) {
    struct Case {
        const char* host;
        bool loopback;
    } const cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:8080", true},
        {"127.255.255.254", true},
        {"127.1.2.3:1", true},
        {"localhost", true},
        {"localhost:631", true},
        {"LOCALHOST", true},
        {"[::1]", true},
        {"[::1]:8080", true},
        {"[0:0:0:0:0:0:0:1]:80", true},
        {"127.attacker.example", false},
        {"127.0.0.1.example.org", false},
        {"127.", false},
        {"127.0.0.1x", false},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"localhost.example.org", false},
        {"mylocalhost", false},
        {"[::2]", false},
        {"[::ffff:127.0.0.1]", false},
        {"::1", false},
        {"", false},
        {"127.0.0.1:abc", false},
        {"[::1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
    }
}

// The repository must be exactly owner/name, and surrounding whitespace is trimmed. Dot segments,
// extra slashes, queries, fragments, percent escapes, spaces and empty parts all give kDefault.
TEST(NetworkHosts, UpdateRepositoryIsOwnerSlashNameOrTheDefault) {
    const std::string kDefault = "Quillhaven/Corvellum";
    struct Case {
        std::string fileValue;
        const char* env;
        std::string expected;
    };
    const Case cases[] = {
        {kDefault, nullptr, kDefault},
        {"some-one/My.Player_2", nullptr, "some-one/My.Player_2"},
        {"  fork/Corvellum\t", nullptr, "fork/Corvellum"},
        // Anything that would change the request path falls back.
        {"a/b/c", nullptr, kDefault},
        {"../b", nullptr, kDefault},
        {"a/..", nullptr, kDefault},
        {"a/.", nullptr, kDefault},
        {"owner/", nullptr, kDefault},
        {"/name", nullptr, kDefault},
        {"noslash", nullptr, kDefault},
        {"a/b?x=1", nullptr, kDefault},
        {"a/b#c", nullptr, kDefault},
        {"a/b%2F..", nullptr, kDefault},
        {"a b/c", nullptr, kDefault},
        {"", nullptr, kDefault},
        // The environment wins when usable, else the file's value stands.
        {"fork/Corvellum", "test/Release", "test/Release"},
        {"fork/Corvellum", "test/../x", "fork/Corvellum"},
        {"fork/Corvellum", "", "fork/Corvellum"},
    };
    for (const Case& c : cases) {
        NetworkSection section;
        section.updateRepository = c.fileValue;
        // An environment value that is empty or fails the same check is ignored, so a valid file
        // value stands rather than the default.
        EXPECT_EQ(UpdateRepositoryWith(section, c.env), c.expected)
            << c.fileValue << " / " << (c.env ? c.env : "-");
    }
}

TEST(NetworkHosts, SectionRoundTripsThroughTheFile) {
    Settings s;
    s.network.iTunesHost = "http://127.0.0.1:4242";
    s.network.tuneInHost = "tunein.example.org";
    s.network.updateRepository = "fork/Corvellum";
    IniDocument doc;
    WriteSettings(doc, s, DspEffectSettings{}, {});
    const Settings back = ReadSettings(doc);
    // Non-default hosts and the repository survive WriteSettings and ReadSettings, and an empty
    // document reads as a default NetworkSection.
    EXPECT_EQ(back.network, s.network);
    EXPECT_EQ(ReadSettings(IniDocument{}).network, NetworkSection{});
}

}  // namespace
}  // namespace corvellum
