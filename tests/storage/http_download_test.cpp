// Downloads into files against a local server: only whole bodies with a 2xx status become files;
// every failure leaves neither the file nor its .part behind.
#include "storage/http_download.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
namespace fs = std::filesystem;

std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

class HttpDownloadTest : public ::testing::Test {
  protected:
    HttpDownloadTest() {
        const std::string local = (dir_ / "secret.txt").string();
        test::WriteFile(local, "local secret");
        server_ = std::make_unique<test::LocalHttpServer>(
            [this, local](const HttpRequest& req, HttpConnection& conn) {
                Serve(req, conn, local);
            });
    }

    void Serve(const HttpRequest& req, HttpConnection& conn, const std::string& local) {
        const std::string& t = req.target;
        if (t == "/ep.mp3") {
            conn.Respond(200, Body(300000), {{"Content-Type", "audio/mpeg"}});
        } else if (t == "/chunked.mp3") {
            conn.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
            conn.WriteChunk(Body(5000));
            conn.WriteChunk(Body(7000));
            conn.WriteChunk("");
        } else if (t == "/cut.mp3") {
            conn.WriteHead(200, {{"Content-Length", "100000"}});
            conn.Write(Body(40000));
        } else if (t == "/cut-chunked.mp3") {
            conn.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
            conn.WriteChunk(Body(5000));
            conn.Abort();
        } else if (t == "/stall.mp3") {
            conn.WriteHead(200, {{"Content-Length", "100000"}});
            conn.Write(Body(1000));
            conn.Wait(std::chrono::seconds(30));
        } else if (t == "/slow.mp3") {
            conn.WriteHead(200, {{"Content-Length", "10000000"}});
            for (int i = 0; i < 2000 && conn.Write(Body(5000)); ++i) {
                if (!conn.Wait(std::chrono::milliseconds(20))) break;
            }
        } else if (t == "/to-file") {
            conn.Respond(302, "", {{"Location", "file://" + local}});
        } else if (t == "/to-ep") {
            conn.Respond(301, "", {{"Location", "/ep.mp3"}});
        } else if (t == "/private.mp3") {
            if (req.Header("Authorization") != test::BasicAuthorization("u", "p")) {
                conn.Respond(401, "<html>denied</html>",
                             {{"WWW-Authenticate", "Basic realm=\"x\""}});
            } else {
                conn.Respond(200, Body(1234));
            }
        } else if (t == "/empty.mp3") {
            conn.Respond(200, "");
        } else {
            conn.Respond(404, "<html><body>Not Found</body></html>");
        }
    }

    HttpDownloadRequest Request(const std::string& path, const std::string& name) {
        HttpDownloadRequest r;
        r.url = server_->Url(path);
        r.target = dir_ / name;
        r.connectTimeout = std::chrono::seconds(5);
        r.receiveTimeout = std::chrono::seconds(5);
        r.reserveBytes = 0;
        return r;
    }

    // Nothing of a failed download may stay behind.
    void ExpectNothingLeft(const std::string& name) {
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
        EXPECT_FALSE(fs::exists(PartialPath(dir_ / name))) << name;
    }

    test::TempDir dir_;
    std::unique_ptr<test::LocalHttpServer> server_;
};

TEST_F(HttpDownloadTest, WholeBodiesBecomeFiles) {
    struct Case {
        const char* path;
        std::string body;
    } const cases[] = {{"/ep.mp3", Body(300000)},
                       {"/chunked.mp3", Body(5000) + Body(7000)},
                       {"/to-ep", Body(300000)}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "ok" + std::to_string(n++) + ".mp3";
        std::uint64_t lastReceived = 0;
        HttpDownloadRequest r = Request(c.path, name);
        r.progress = [&](std::uint64_t received, std::uint64_t) { lastReceived = received; };
        const HttpDownloadResult result = HttpDownload(r);
        ASSERT_TRUE(result.ok) << c.path << " " << DownloadFailureName(result.failure);
        EXPECT_EQ(result.status, 200u);
        EXPECT_EQ(result.bytes, c.body.size());
        EXPECT_EQ(lastReceived, c.body.size());
        EXPECT_EQ(test::ReadFile(dir_ / name), c.body);
        EXPECT_FALSE(fs::exists(PartialPath(dir_ / name)));
    }
}

TEST_F(HttpDownloadTest, ErrorPagesCutAndStalledBodiesLeaveNothing) {
    struct Case {
        const char* path;
        DownloadFailure failure;
    } const cases[] = {
        {"/missing.mp3", DownloadFailure::HttpStatus},
        {"/private.mp3", DownloadFailure::HttpStatus},
        {"/cut.mp3", DownloadFailure::Incomplete},
        {"/cut-chunked.mp3", DownloadFailure::Network},
        {"/stall.mp3", DownloadFailure::Stalled},
        {"/empty.mp3", DownloadFailure::Incomplete},
        {"/to-file", DownloadFailure::BadUrl},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".mp3";
        HttpDownloadRequest r = Request(c.path, name);
        r.receiveTimeout = std::chrono::milliseconds(500);
        const HttpDownloadResult result = HttpDownload(r);
        EXPECT_FALSE(result.ok) << c.path;
        EXPECT_EQ(result.failure, c.failure)
            << c.path << ": " << DownloadFailureName(result.failure) << " curl " << result.curlCode;
        ExpectNothingLeft(name);
    }
    // The local file a redirect pointed at was not copied anywhere.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 1);

    HttpDownloadRequest direct = Request("/x", "direct.mp3");
    direct.url = "file://" + (dir_ / "secret.txt").string();
    EXPECT_EQ(HttpDownload(direct).failure, DownloadFailure::BadUrl);
    ExpectNothingLeft("direct.mp3");
}

TEST_F(HttpDownloadTest, CredentialsAnswerTheChallenge) {
    HttpDownloadRequest r = Request("/private.mp3", "private.mp3");
    r.credentials = HttpCredentials{"u", "p"};
    const HttpDownloadResult result = HttpDownload(r);
    ASSERT_TRUE(result.ok) << DownloadFailureName(result.failure);
    EXPECT_EQ(test::ReadFile(dir_ / "private.mp3"), Body(1234));
}

TEST_F(HttpDownloadTest, CancelAbortsPromptlyAndDeletesThePartialFile) {
    std::atomic<bool> cancel{false};
    HttpDownloadRequest r = Request("/slow.mp3", "slow.mp3");
    r.cancel = &cancel;
    std::atomic<bool> started{false};
    r.progress = [&](std::uint64_t received, std::uint64_t total) {
        EXPECT_EQ(total, 10000000u);
        if (received > 0) started = true;
    };
    HttpDownloadResult result;
    std::thread worker([&] { result = HttpDownload(r); });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(PartialPath(dir_ / "slow.mp3")));
    const auto at = std::chrono::steady_clock::now();
    cancel = true;
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - at, std::chrono::seconds(3));
    EXPECT_EQ(result.failure, DownloadFailure::Cancelled);
    ExpectNothingLeft("slow.mp3");
}

TEST_F(HttpDownloadTest, OneNameIsWrittenByOneDownloadAndNeverReplaced) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    HttpDownloadRequest first = Request("/slow.mp3", "same.mp3");
    first.cancel = &cancel;
    first.progress = [&](std::uint64_t received, std::uint64_t) {
        if (received > 0) started = true;
    };
    HttpDownloadResult firstResult;
    std::thread worker([&] { firstResult = HttpDownload(first); });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A second job on the same name while the first writes: refused, the first's .part untouched.
    const HttpDownloadResult second = HttpDownload(Request("/ep.mp3", "same.mp3"));
    EXPECT_EQ(second.failure, DownloadFailure::Busy);
    EXPECT_TRUE(fs::exists(PartialPath(dir_ / "same.mp3")));
    cancel = true;
    worker.join();
    EXPECT_EQ(firstResult.failure, DownloadFailure::Cancelled);

    test::WriteFile(dir_ / "kept.mp3", "mine");
    EXPECT_EQ(HttpDownload(Request("/ep.mp3", "kept.mp3")).failure, DownloadFailure::TargetExists);
    EXPECT_EQ(test::ReadFile(dir_ / "kept.mp3"), "mine");
}

TEST_F(HttpDownloadTest, TooLittleFreeSpaceStopsBeforeTheTransfer) {
    HttpDownloadRequest r = Request("/ep.mp3", "big.mp3");
    const auto free = FreeBytes(dir_.path());
    ASSERT_TRUE(free.has_value());
    r.reserveBytes = *free + (std::uint64_t{1} << 30);
    EXPECT_EQ(HttpDownload(r).failure, DownloadFailure::DiskFull);
    EXPECT_EQ(server_->RequestCount(), 0u);
    ExpectNothingLeft("big.mp3");
}

TEST_F(HttpDownloadTest, AFullDiskFailsTheDownloadAndRemovesThePart) {
    // The file size limit makes writes fail as on a full disk; a child process carries it so the
    // test program keeps its own limits.
    const HttpDownloadRequest r = Request("/ep.mp3", "full.mp3");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const HttpDownloadResult result = HttpDownload(r);
        _exit(static_cast<int>(result.failure));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(DownloadFailure::DiskFull));
    ExpectNothingLeft("full.mp3");
}

}  // namespace
}  // namespace corvellum
