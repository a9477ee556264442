// The updaters against a local release server: only a whole, verified file is ever kept, and a
// refused or cancelled download leaves nothing behind.
#include "updates/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "signing_keys.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
namespace fs = std::filesystem;

// Goes through a temporary file because Sha256OfFile takes a path, so every expected digest in
// these tests comes from Sha256OfFile itself rather than being written out by hand.
std::string HashOf(const std::string& bytes) {
    test::TempDir dir;
    test::WriteFile(dir / "f", bytes);
    return Sha256OfFile(dir / "f");
}

// Serves /files/<name> from a table, /redirect/<n>/<name> as a chain of n redirects to it,
// /cut/<name> announcing more bytes than it sends, and API documents at their paths.
class ReleaseServer {
  public:
    // The server calls Serve for each request it receives; server_ is declared after mutex_ and
    // docs_, so both already exist before any request can reach Serve.
    ReleaseServer()
        : server_([this](const HttpRequest& req, HttpConnection& conn) { Serve(req, conn); }) {}

    // Replaces whatever body a path held, so a test can republish the same path between cases; the
    // lock pairs with the one in Serve, which reads the table while answering requests.
    void Put(const std::string& path, const std::string& body) {
        std::lock_guard lock(mutex_);
        docs_[path] = body;
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }
    std::string Base() const { return server_.Url(""); }
    // Counts logged requests whose target starts with prefix (rfind at position 0 is a prefix
    // test); one fetch through /redirect/2/x adds 2, one request for /redirect/2 and one for
    // /redirect/1, because the last hop goes to /files.
    std::size_t Count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const HttpRequest& r : server_.Requests()) n += r.target.rfind(prefix, 0) == 0;
        return n;
    }
    const test::LocalHttpServer& server() const { return server_; }

  private:
    void Serve(const HttpRequest& req, HttpConnection& conn) {
        const std::string& t = req.target;
        if (t.rfind("/redirect/", 0) == 0) {
            // 10 is the length of "/redirect/", so the count runs from there to the next slash:
            // for /redirect/2/a.tar.gz, n is 2 and rest is /a.tar.gz.
            const std::size_t slash = t.find('/', 10);
            const int n = std::stoi(t.substr(10, slash - 10));
            const std::string rest = t.substr(slash);
            // Each hop lowers the count by one and the last one goes to /files, so /redirect/6/x
            // answers with six 302s before the file and /redirect/1/x with one.
            const std::string next =
                n <= 1 ? "/files" + rest : "/redirect/" + std::to_string(n - 1) + rest;
            conn.Respond(302, "", {{"Location", server_.Url(next)}});
            return;
        }
        std::string body;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            // A /cut/ target looks up the same table entry as /files/ (5 is the length of
            // "/cut/"), so the cut response carries the real bytes and only its length is wrong.
            const std::string key = t.rfind("/cut/", 0) == 0 ? "/files/" + t.substr(5) : t;
            auto it = docs_.find(key);
            if (it != docs_.end()) {
                body = it->second;
                found = true;
            }
        }
        if (!found) {
            conn.Respond(404, "Not Found");
        } else if (t.rfind("/cut/", 0) == 0) {
            // Announces 1000 bytes more than it writes: for the 200,007-byte archive the header
            // says 201007, so a client that checks the length finds the body short.
            conn.WriteHead(200, {{"Content-Length", std::to_string(body.size() + 1000)}});
            conn.Write(body);
        } else {
            conn.Respond(200, body, {{"Content-Type", "application/octet-stream"}});
        }
    }

    std::mutex mutex_;
    std::map<std::string, std::string> docs_;
    test::LocalHttpServer server_;
};

// Builds one JSON entry for a release's asset list; name and url are spliced in unescaped, so
// neither may contain a quote or a backslash.
std::string Asset(const std::string& name, const std::string& url) {
    return R"({"name":")" + name + R"(","browser_download_url":")" + url + R"("})";
}

// Returns false both for a missing folder and for one that holds anything, so each caller also
// checks that the download folder still exists.
bool IsEmptyFolder(const fs::path& folder) {
    return fs::is_directory(folder) && fs::is_empty(folder);
}

TEST(Sha256Test, KnownDigest) {
    EXPECT_EQ(HashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class AppUpdateTest : public ::testing::Test {
  protected:
    // Stores a release list in the shape of the GitHub releases API. A draft v3.0 comes first and
    // must be passed over to reach the published tag. After it comes the archive asset at
    // archivePath and, when they are non-empty, SHA256SUMS and its .minisig. The default notes put
    // a } inside a JSON string, which must be read as text. Each call overwrites the previous list
    // and its sums and signature.
    void Publish(const std::string& archivePath, const std::string& sums,
                 const std::string& notes = "Fixes } things", const std::string& signature = "",
                 const std::string& tag = "v2.1") {
        std::string assets = Asset("corvellum-2.1-linux-x86_64.tar.gz", server_.Url(archivePath));
        if (!sums.empty()) {
            server_.Put("/files/SHA256SUMS", sums);
            assets += "," + Asset("SHA256SUMS", server_.Url("/files/SHA256SUMS"));
        }
        if (!signature.empty()) {
            server_.Put("/files/SHA256SUMS.minisig", signature);
            assets += "," + Asset("SHA256SUMS.minisig", server_.Url("/files/SHA256SUMS.minisig"));
        }
        server_.Put("/repos/Quillhaven/Corvellum/releases",
                    R"([{"tag_name":"v3.0","draft":true,"assets":[]},{"tag_name":")" + tag +
                        R"(","draft":false,"prerelease":false,"body":")" + notes +
                        R"(","assets":[)" + assets + "]}]");
    }
    // Checks as installed version 2.0, built from commit abcdef1 on x86_64, with the local server
    // as the API base.
    AppUpdateCheck Check() {
        return CheckForAppUpdate(server_.Base(), "Quillhaven/Corvellum", "2.0", "abcdef1",
                                 "x86_64");
    }

    const std::string archive_ = std::string(200000, 'z') + "archive";
    ReleaseServer server_;
    test::TempDir dir_;
};

TEST_F(AppUpdateTest, CheckOnLoopbackFindsTheVerifiedArchive) {
    server_.Put("/files/corvellum-2.1-linux-x86_64.tar.gz", archive_);
    // The advertised asset URL goes through two redirects before it reaches /files, and SHA256SUMS
    // lists the archive's real digest under its asset name, with two spaces in between.
    Publish("/redirect/2/corvellum-2.1-linux-x86_64.tar.gz",
            HashOf(archive_) + "  corvellum-2.1-linux-x86_64.tar.gz\n");
    const AppUpdateCheck check = Check();
    ASSERT_EQ(check.errorMessage, "");
    EXPECT_TRUE(check.updateAvailable);
    EXPECT_EQ(check.version, "2.1");
    ASSERT_TRUE(check.checksum);
    // The release list is the first request, and the check asks for it with the GitHub v3 media
    // type.
    const std::vector<HttpRequest> requests = server_.server().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "/repos/Quillhaven/Corvellum/releases");
    EXPECT_EQ(requests[0].Header("Accept"), "application/vnd.github.v3+json");

    const VerifiedDownload download = DownloadAppUpdate(check, dir_.path());
    ASSERT_TRUE(download.ok) << download.error;
    EXPECT_EQ(test::ReadFile(download.file), archive_);
    // The folder holding the download must be open to its owner only: the permission bits, once
    // masked, are exactly 0700.
    struct stat info {};
    ASSERT_EQ(::stat(download.file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The redirect chain was walked once: two hops in all.
    EXPECT_EQ(server_.Count("/redirect/"), 2u);
}

TEST_F(AppUpdateTest, EveryFaultyDownloadIsRefusedAndLeavesNothing) {
    server_.Put("/files/corvellum-2.1-linux-x86_64.tar.gz", archive_);
    const std::string good = HashOf(archive_) + "  corvellum-2.1-linux-x86_64.tar.gz\n";
    struct Case {
        const char* what;
        std::string path;
        std::string sums;
        std::string_view error;
    };
    // Each case maps to one of three refusals. Transport faults (six redirects, a 404, a short
    // body) give kDownloadFailedText. A digest that differs gives kChecksumMismatchText. No line
    // for the asset's name, or no SHA256SUMS at all, gives kChecksumMissingText. Two redirects
    // pass in the test above, while six do not.
    const Case cases[] = {
        {"six redirects", "/redirect/6/corvellum-2.1-linux-x86_64.tar.gz", good,
         kDownloadFailedText},
        {"not found", "/files/missing.tar.gz", good, kDownloadFailedText},
        {"cut body", "/cut/corvellum-2.1-linux-x86_64.tar.gz", good, kDownloadFailedText},
        {"wrong checksum", "/files/corvellum-2.1-linux-x86_64.tar.gz",
         HashOf("other") + "  corvellum-2.1-linux-x86_64.tar.gz\n", kChecksumMismatchText},
        {"checksum of another file", "/files/corvellum-2.1-linux-x86_64.tar.gz",
         HashOf(archive_) + "  other.tar.gz\n", kChecksumMissingText},
        {"no checksum asset", "/files/corvellum-2.1-linux-x86_64.tar.gz", "", kChecksumMissingText},
    };
    // Each case gets a fresh folder and republishes over the last case; the check still has to
    // find the update, so only the download decides the outcome.
    for (const Case& c : cases) {
        test::TempDir temp;
        Publish(c.path, c.sums);
        const AppUpdateCheck check = Check();
        ASSERT_TRUE(check.updateAvailable) << c.what;
        const VerifiedDownload download = DownloadAppUpdate(check, temp.path());
        EXPECT_FALSE(download.ok) << c.what;
        EXPECT_EQ(download.error, c.error) << c.what;
        // After a refusal the target folder must still exist and hold nothing, not even a partial
        // file.
        EXPECT_TRUE(IsEmptyFolder(temp.path())) << c.what;
    }
}

TEST_F(AppUpdateTest, CancelledDownloadLeavesNothing) {
    server_.Put("/files/corvellum-2.1-linux-x86_64.tar.gz", archive_);
    Publish("/files/corvellum-2.1-linux-x86_64.tar.gz",
            HashOf(archive_) + "  corvellum-2.1-linux-x86_64.tar.gz\n");
    // The flag is already set when the call starts, so the download must report cancelled as well
    // as not ok, and leave the folder empty.
    std::atomic<bool> cancel{true};
    const VerifiedDownload download = DownloadAppUpdate(Check(), dir_.path(), &cancel);
    EXPECT_FALSE(download.ok);
    EXPECT_TRUE(download.cancelled);
    EXPECT_TRUE(IsEmptyFolder(dir_.path()));
}

TEST_F(AppUpdateTest, CheckFailuresAndNoUpdate) {
    EXPECT_EQ(Check().errorMessage, kUpdateConnectFailedText);  // 404 on the list
    // An empty list gives its own message, distinct from the connection failure above.
    server_.Put("/repos/Quillhaven/Corvellum/releases", "[]");
    EXPECT_EQ(Check().errorMessage, kNoReleasesText);
    // A release whose only asset is for macOS offers nothing for this machine.
    server_.Put("/repos/Quillhaven/Corvellum/releases",
                R"([{"tag_name":"v2.1","assets":[)" + Asset("c-macos.tar.gz", "u") + "]}]");
    EXPECT_EQ(Check().errorMessage, kNoLinuxDownloadText);
    // Same version 2.0, with notes naming a commit that begins with the build's abcdef1: no error
    // and no update.
    server_.Put("/repos/Quillhaven/Corvellum/releases",
                R"([{"tag_name":"v2.0","body":"commit abcdef1999","assets":[)" +
                    Asset("c.tar.gz", "u") + "]}]");
    const AppUpdateCheck same = Check();
    EXPECT_EQ(same.errorMessage, "");
    EXPECT_FALSE(same.updateAvailable);
}

TEST_F(AppUpdateTest, ABuildWithAKeyTakesOnlyReleasesSignedByIt) {
    server_.Put("/files/corvellum-2.1-linux-x86_64.tar.gz", archive_);
    const std::string sums = HashOf(archive_) + "  corvellum-2.1-linux-x86_64.tar.gz\n";
    // KeyPair(1) and KeyPair(2) are two distinct keys; passing ours's public key as the first
    // argument makes a signature required.
    const test::KeyPair ours(1);
    const test::KeyPair stranger(2);
    const ReleaseTrust trust = ReleaseTrustFrom(ours.PublicKey(), "");
    ASSERT_TRUE(trust.required);
    struct Case {
        const char* what;
        std::string signature;
        std::string sumsServed;  // what the list says once signed
        bool ok;
    };
    // The last case signs the one-line list but serves a two-line one, so the signature does not
    // match what is served even though the archive line is unchanged.
    const Case cases[] = {
        {"signed by our key", ours.SignatureFile(sums, true), sums, true},
        {"unsigned", "", sums, false},
        {"signed by another key", stranger.SignatureFile(sums, true), sums, false},
        {"list changed after signing", ours.SignatureFile(sums, true),
         HashOf(archive_) + "  corvellum-2.1-linux-x86_64.tar.gz\n" + HashOf("x") + "  y\n", false},
    };
    for (const Case& c : cases) {
        test::TempDir temp;
        // Empty notes; a signature asset is published only when the case has one.
        Publish("/files/corvellum-2.1-linux-x86_64.tar.gz", c.sumsServed, "", c.signature);
        const AppUpdateCheck check = Check();
        ASSERT_TRUE(check.updateAvailable) << c.what;
        // nullptr means no cancel flag, {} gives the fourth argument an empty value, and trust
        // carries our key.
        const VerifiedDownload download = DownloadAppUpdate(check, temp.path(), nullptr, {}, trust);
        EXPECT_EQ(download.ok, c.ok) << c.what << ": " << download.error;
        if (!c.ok) {
            // A missing, foreign or stale signature is refused with the same
            // kSignatureRefusedText, and the folder is left empty.
            EXPECT_EQ(download.error, kSignatureRefusedText) << c.what;
            EXPECT_TRUE(IsEmptyFolder(temp.path())) << c.what;
        }
    }
    // Without a key the checksum alone decides, as before.
    test::TempDir temp;
    Publish("/files/corvellum-2.1-linux-x86_64.tar.gz", sums);
    // With both settings empty no signature is required, and the unsigned release passes on its
    // checksum.
    const ReleaseTrust none = ReleaseTrustFrom("", "");
    EXPECT_FALSE(none.required);
    EXPECT_TRUE(DownloadAppUpdate(Check(), temp.path(), nullptr, {}, none).ok);
    // A key setting that cannot be read still asks for a signature: it is never ignored.
    EXPECT_TRUE(ReleaseTrustFrom("", "not-a-key").required);
    // This is the same unsigned release that passed just above; it is refused because the
    // unreadable setting still requires a signature.
    EXPECT_FALSE(
        DownloadAppUpdate(Check(), temp.path(), nullptr, {}, ReleaseTrustFrom("", "not-a-key")).ok);
}

TEST_F(AppUpdateTest, AnOlderReleaseIsNeverOffered) {
    server_.Put("/files/corvellum-2.1-linux-x86_64.tar.gz", archive_);
    const std::string sums = HashOf(archive_) + "  corvellum-2.1-linux-x86_64.tar.gz\n";
    // The published tag v1.9.9 is below the installed 2.0, and the notes name a commit other than
    // abcdef1; the check must return no error and no update.
    Publish("/files/corvellum-2.1-linux-x86_64.tar.gz", sums, "Built from commit 9999999", "",
            "v1.9.9");
    const AppUpdateCheck check = Check();
    EXPECT_EQ(check.errorMessage, "");
    EXPECT_FALSE(check.updateAvailable);
}

TEST(HttpsOnlyTest, PlainHttpOnlyForLoopback) {
    for (const char* url : {"http://127.0.0.1:8080/x", "http://localhost/x", "http://[::1]:9/x",
                            "https://127.0.0.2/x"}) {
        EXPECT_FALSE(HttpsRequiredFor(url)) << url;
    }
    for (const char* url :
         {"http://example.com/x", "http://0.0.0.0:80/x", "https://github.com/x", "not a url"}) {
        EXPECT_TRUE(HttpsRequiredFor(url)) << url;
    }
    // 0.0.0.0 reaches this machine's listeners, yet is no loopback name: refused before any
    // request is sent.
    ReleaseServer server;
    server.Put("/doc", "answer");
    ASSERT_EQ(FetchReleaseDocument(server.Url("/doc")), "answer");
    std::string url = server.Url("/doc");
    url.replace(url.find("127.0.0.1"), 9, "0.0.0.0");
    EXPECT_EQ(FetchReleaseDocument(url), "");
    EXPECT_EQ(server.Count("/doc"), 1u);
}

class YtdlpUpdateTest : public ::testing::Test {
  protected:
    // Serves the latest-release document with the program asset behind two redirects and
    // SHA2-256SUMS served directly; each call overwrites the program, the sums and the document.
    void Publish(const std::string& tag, const std::string& program, const std::string& sums) {
        server_.Put("/files/yt-dlp", program);
        server_.Put("/files/SHA2-256SUMS", sums);
        server_.Put("/repos/yt-dlp/yt-dlp/releases/latest",
                    R"({"tag_name":")" + tag + R"(","draft":false,"prerelease":false,"assets":[)" +
                        Asset("yt-dlp", server_.Url("/redirect/2/yt-dlp")) + "," +
                        Asset("SHA2-256SUMS", server_.Url("/files/SHA2-256SUMS")) + "]}");
    }
    // A shell script that prints word, so running the installed copy shows which download it came
    // from.
    static std::string Program(const std::string& word) { return "#!/bin/sh\necho " + word + "\n"; }
    // Installs under data_/Corvellum for x86_64, the same folder that Entries lists.
    YtdlpUpdateResult Update() {
        YtdlpUpdateRequest request;
        request.apiBase = server_.Base();
        request.dataFolder = data_.path() / "Corvellum";
        request.machine = "x86_64";
        return UpdateYtdlp(request);
    }
    // Sorted names in the install folder, so comparing them with a vector also shows that nothing
    // else, such as a partial download, was left behind.
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(data_.path() / "Corvellum")) {
            names.push_back(e.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ReleaseServer server_;
    test::TempDir data_;
};

TEST_F(YtdlpUpdateTest, InstallsVerifiedExecutableAndTheNextRunUsesIt) {
    const std::string first = Program("first-copy");
    Publish("2025.01.01", first, HashOf(first) + "  yt-dlp\n");
    YtdlpUpdateResult result = Update();
    ASSERT_EQ(result.outcome, YtdlpUpdateOutcome::Updated) << result.error;
    const fs::path copy = data_.path() / "Corvellum" / "yt-dlp";
    EXPECT_TRUE(IsExecutableFile(copy));
    // After the update YtdlpPath points at the installed copy, and running that copy prints
    // first-copy.
    EXPECT_EQ(YtdlpPath(), copy.string());
    EXPECT_NE(RunYtdlp({"--version"}, YtdlpRunKind::kSearch).find("first-copy"), std::string::npos);
    EXPECT_EQ(InstalledYtdlpVersion(data_.path() / "Corvellum"), "2025.01.01");
    EXPECT_EQ(Entries(), (std::vector<fs::path>{"yt-dlp", "yt-dlp.version"}));

    // Same tag, copy in place: nothing downloaded.
    const std::size_t downloads = server_.Count("/redirect/");
    EXPECT_EQ(Update().outcome, YtdlpUpdateOutcome::UpToDate);
    EXPECT_EQ(server_.Count("/redirect/"), downloads);

    // Same tag but the execute bit lost: fetched again and made executable.
    ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
    EXPECT_EQ(Update().outcome, YtdlpUpdateOutcome::Updated);
    EXPECT_TRUE(IsExecutableFile(copy));

    // A newer tag whose file does not match its checksum: the old copy stays, nothing is left.
    Publish("2025.02.02", Program("tampered"), HashOf(Program("second")) + "  yt-dlp\n");
    result = Update();
    EXPECT_EQ(result.outcome, YtdlpUpdateOutcome::Failed);
    EXPECT_EQ(result.error, kChecksumMismatchText);
    // The failed update kept the first copy's bytes, its recorded version and the same two
    // entries.
    EXPECT_EQ(test::ReadFile(copy), first);
    EXPECT_EQ(InstalledYtdlpVersion(data_.path() / "Corvellum"), "2025.01.01");
    EXPECT_EQ(Entries(), (std::vector<fs::path>{"yt-dlp", "yt-dlp.version"}));

    // No line for the asset in SHA2-256SUMS: refused as well.
    Publish("2025.02.02", Program("second"), HashOf(Program("second")) + "  yt-dlp_linux\n");
    EXPECT_EQ(Update().error, kChecksumMissingText);
    EXPECT_EQ(test::ReadFile(copy), first);

    // The whole, verified new copy replaces the old one.
    Publish("2025.02.02", Program("second"), HashOf(Program("second")) + "  yt-dlp\n");
    EXPECT_EQ(Update().outcome, YtdlpUpdateOutcome::Updated);
    EXPECT_NE(RunYtdlp({"--version"}, YtdlpRunKind::kSearch).find("second"), std::string::npos);
    EXPECT_EQ(Entries(), (std::vector<fs::path>{"yt-dlp", "yt-dlp.version"}));
}

TEST(YtdlpAssetTest, ZipappWithPythonElseTheMachineBuild) {
    // With the second argument true the plain yt-dlp asset is chosen; with it false the name
    // carries the machine, and x86_64 gets no machine suffix.
    EXPECT_EQ(YtdlpAssetName("x86_64", true), "yt-dlp");
    EXPECT_EQ(YtdlpAssetName("x86_64", false), "yt-dlp_linux");
    EXPECT_EQ(YtdlpAssetName("aarch64", false), "yt-dlp_linux_aarch64");
}

}  // namespace
}  // namespace corvellum
