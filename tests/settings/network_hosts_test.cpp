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
        // Not a host: the default stands.
        {WebService::GitHubWeb, "http://user@evil/path", nullptr, "https://github.com"},
        {WebService::YouTubeApi, "  ", nullptr, "https://www.googleapis.com"},
        // The environment wins over the file; an unusable override is ignored.
        {WebService::RadioBrowser, "rb.example.org", "http://127.0.0.1:1", "http://127.0.0.1:1"},
        {WebService::RadioBrowser, "rb.example.org", "not a host", "https://rb.example.org"},
        {WebService::RadioBrowser, "", "http://[::1]:8080", "http://[::1]:8080"},
    };
    for (const Case& c : cases) {
        NetworkSection section;
        if (!c.fileValue.empty())
            section.radioBrowserHost = section.tuneInHost = section.iTunesHost =
                section.iHeartHost = section.gitHubApiBase = section.gitHubWebBase =
                    section.youTubeApiBase = section.youTubeWebBase = c.fileValue;
        EXPECT_EQ(ServiceBaseUrlWith(section, c.service, c.env), c.expected)
            << c.fileValue << " / " << (c.env ? c.env : "-");
    }
}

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
    EXPECT_EQ(back.network, s.network);
    EXPECT_EQ(ReadSettings(IniDocument{}).network, NetworkSection{});
}

}  // namespace
}  // namespace corvellum
