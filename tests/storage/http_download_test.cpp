// Downloads into files against a local server: only whole bodies with a 2xx status become files;
// every failure leaves neither the file nor its .part behind.
#include "storage/http_download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "storage/http.h"
#include "storage/http_transfer.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::HttpConnection;
using test::HttpRequest;
namespace fs = std::filesystem;

// The repeating alphabet makes every body the prefix of a longer one, so Body(5000) + Body(7000)
// is exactly what the chunked route sends.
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
        other_ = std::make_unique<test::LocalHttpServer>(
            [](const HttpRequest&, HttpConnection& conn) { conn.Respond(200, "internal answer"); });
        server_ = std::make_unique<test::LocalHttpServer>(
            [this, local](const HttpRequest& req, HttpConnection& conn) {
                Serve(req, conn, local);
            });
    }

    // A body with no end: pieces until the client leaves (or 64 MB, so that a client that never
    // stops still finishes).
    static void Endless(HttpConnection& conn, bool chunked) {
        // 1024 pieces of 64 KiB make at most 64 MiB. The loop ends early as soon as a write fails,
        // which is when the client has gone.
        const std::string piece = Body(64 * 1024);
        if (chunked) {
            conn.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
        } else {
            conn.WriteHead(200, {{"Connection", "close"}});
        }
        for (int i = 0; i < 1024; ++i) {
            if (!(chunked ? conn.WriteChunk(piece) : conn.Write(piece))) return;
        }
        conn.Abort();
    }

    void Serve(const HttpRequest& req, HttpConnection& conn, const std::string& local) {
        const std::string& t = req.target;
        // Each target gives one server behaviour, and any other target gets a 404 with an HTML
        // body.
        if (t == "/ep.mp3") {
            conn.Respond(200, Body(300000), {{"Content-Type", "audio/mpeg"}});
        } else if (t == "/chunked.mp3") {
            conn.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
            conn.WriteChunk(Body(5000));
            conn.WriteChunk(Body(7000));
            conn.WriteChunk("");
        } else if (t == "/cut.mp3") {
            // The length says 100000 but only 40000 bytes come, so the body ends short of its
            // declared size.
            conn.WriteHead(200, {{"Content-Length", "100000"}});
            conn.Write(Body(40000));
        } else if (t == "/cut-chunked.mp3") {
            conn.WriteHead(200, {{"Transfer-Encoding", "chunked"}});
            conn.WriteChunk(Body(5000));
            conn.Abort();
        } else if (t == "/stall.mp3") {
            // After 1000 bytes the server is silent for 30 s, far longer than the 500 ms receive
            // timeout the failure test sets.
            conn.WriteHead(200, {{"Content-Length", "100000"}});
            conn.Write(Body(1000));
            conn.Wait(std::chrono::seconds(30));
        } else if (t == "/slow.mp3") {
            // 2000 writes of 5000 bytes make exactly the declared 10,000,000 bytes. At one write
            // per 20 ms that is about 250,000 bytes a second, so the whole body would take about
            // 40 s. The loop stops once a write or a wait fails.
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
        } else if (t == "/endless.mp3") {
            Endless(conn, false);
        } else if (t == "/endless-chunked.mp3") {
            Endless(conn, true);
        } else if (t == "/huge.mp3") {
            // The declared 10,000,000,000 bytes are far above any cap, but only 64 KiB is sent
            // before the wait.
            conn.WriteHead(200, {{"Content-Length", "10000000000"}});
            conn.Write(Body(64 * 1024));
            conn.Wait(std::chrono::seconds(30));
        } else if (t == "/drip.mp3") {
            // A byte now and then: never a stall by the receive time-out, yet no end in sight.
            conn.WriteHead(200, {{"Content-Length", "300"}});
            // 300 bytes, one every 100 ms, is about 10 bytes a second for 30 s.
            for (int i = 0; i < 300 && conn.Write("x"); ++i) {
                if (!conn.Wait(std::chrono::milliseconds(100))) break;
            }
        } else if (t == "/to-internal") {
            // The redirect leads to other_'s /admin, a second service on this machine.
            conn.Respond(302, "", {{"Location", other_->Url("/admin")}});
        } else if (t == "/empty.mp3") {
            conn.Respond(200, "");
        } else {
            conn.Respond(404, "<html><body>Not Found</body></html>");
        }
    }

    // Timeouts of 5 s and reserveBytes 0 keep the free-space check and time limits out of the way
    // unless a test changes them.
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
        // Both the target and its partial file must be missing, and the name in the message shows
        // which case left something behind.
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
        EXPECT_FALSE(fs::exists(PartialPath(dir_ / name))) << name;
    }

    test::TempDir dir_;
    std::unique_ptr<test::LocalHttpServer> other_;
    std::unique_ptr<test::LocalHttpServer> server_;
};

// The cases are a body with a known length, a chunked body and a redirect. For each, the last
// progress value, the reported byte count and the file must all match the body, and no partial
// file may remain.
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
        // The progress callback captures by reference and keeps only the latest count.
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
        // 500 ms bounds the wait on /stall.mp3, which would otherwise hold on for the server's 30
        // s.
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
    // With credentials set, the 401 challenge from /private.mp3 is answered and the body becomes
    // the file.
    r.credentials = HttpCredentials{"u", "p"};
    const HttpDownloadResult result = HttpDownload(r);
    ASSERT_TRUE(result.ok) << DownloadFailureName(result.failure);
    EXPECT_EQ(test::ReadFile(dir_ / "private.mp3"), Body(1234));
}

// The first progress with bytes shows the transfer is under way and the partial file exists.
// Setting the flag then ends a download that would take about 40 s, within 3 s, and the partial
// file is deleted.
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

// A second download to a name that a running download is writing is refused as Busy and leaves the
// first one's partial file alone. A target that already exists is refused as TargetExists and
// keeps its content.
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
    // The reserve is set 1 GiB above the free space now, so the check cannot pass. A request count
    // of 0 shows the check runs before any connection is made.
    const auto free = FreeBytes(dir_.path());
    ASSERT_TRUE(free.has_value());
    r.reserveBytes = *free + (std::uint64_t{1} << 30);
    EXPECT_EQ(HttpDownload(r).failure, DownloadFailure::DiskFull);
    EXPECT_EQ(server_->RequestCount(), 0u);
    ExpectNothingLeft("big.mp3");
}

TEST_F(HttpDownloadTest, AFileSizeLimitFailsTheDownloadInsteadOfKillingTheProgram) {
    // The file size limit makes writes fail as on a full disk; a child process carries it so the
    // test program keeps its own limits. The child starts with the default disposition of
    // SIGXFSZ, which would end it.
    for (const char* path : {"/ep.mp3", "/endless.mp3"}) {
        const HttpDownloadRequest r = Request(path, "full.mp3");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The default action for SIGXFSZ is set explicitly, so only a download that handles
            // the failed write itself can exit normally.
            std::signal(SIGXFSZ, SIG_DFL);
            // A 64 KiB limit is below both the 300000-byte episode and the endless body.
            rlimit limit{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            const HttpDownloadResult result = HttpDownload(r);
            // The failure's enum value travels back as the exit status, which keeps only the low 8
            // bits. _exit skips the test framework's exit handlers in the child.
            _exit(static_cast<int>(result.failure));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An exit by signal here would mean SIGXFSZ killed the download before it could report
        // DiskFull.
        ASSERT_TRUE(WIFEXITED(status)) << path << ": killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(DownloadFailure::DiskFull)) << path;
        ExpectNothingLeft("full.mp3");
    }
}

// A .part name planted by someone who can write to the folder (a link, a hard link, a fifo) is
// neither followed nor written: whatever the server answers, the file it leads to is unchanged.
TEST_F(HttpDownloadTest, APlantedPartialNameIsNeverFollowed) {
    // For a missing page and a good body alike, a planted symlink, hard link or fifo must make the
    // download fail with FileError. The victim file must be left unchanged, no target created and
    // the planted entry left in place. A request count of 0 at the end shows this check comes
    // before any request is sent.
    const fs::path victim = dir_ / "victim.txt";
    for (const char* path : {"/missing.mp3", "/ep.mp3"}) {
        for (const char* kind : {"symlink", "hardlink", "fifo"}) {
            SCOPED_TRACE(std::string(path) + " " + kind);
            test::WriteFile(victim, "precious");
            const fs::path part = PartialPath(dir_ / "ep.mp3");
            if (std::string(kind) == "symlink") fs::create_symlink(victim, part);
            if (std::string(kind) == "hardlink") fs::create_hard_link(victim, part);
            if (std::string(kind) == "fifo") {
                ASSERT_EQ(mkfifo(part.c_str(), 0644), 0);
            }
            const HttpDownloadResult result = HttpDownload(Request(path, "ep.mp3"));
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.failure, DownloadFailure::FileError);
            EXPECT_EQ(test::ReadFile(victim), "precious");
            // symlink_status also catches a link whose target is missing, which exists() alone
            // would not.
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "ep.mp3")));
            EXPECT_TRUE(fs::exists(fs::symlink_status(part)));
            fs::remove(part);
        }
    }
    EXPECT_EQ(server_->RequestCount(), 0u);

    // A stale .part of our own is replaced by the new download.
    test::WriteFile(PartialPath(dir_ / "again.mp3"), "left by a crash, longer than the new body");
    HttpDownloadRequest r = Request("/chunked.mp3", "again.mp3");
    ASSERT_TRUE(HttpDownload(r).ok);
    EXPECT_EQ(test::ReadFile(dir_ / "again.mp3"), Body(5000) + Body(7000));
}

// Bodies with no end, or no end in time: each stops at its bound and leaves nothing behind.
TEST_F(HttpDownloadTest, EndlessSlowAndOversizedBodiesStopAtTheirBounds) {
    // The cap is 1 MiB. The endless bodies and the huge declared length stop as TooLarge. The drip
    // stops as Stalled by rate. /slow.mp3 with a 1500 ms total limit stops as TimedOut after about
    // 375,000 bytes, below the cap.
    const std::uint64_t cap = 1 << 20;
    struct Case {
        const char* path;
        std::uint64_t maxBytes;
        std::chrono::milliseconds totalTimeout;
        DownloadFailure failure;
    } const cases[] = {
        {"/endless.mp3", cap, {}, DownloadFailure::TooLarge},
        {"/endless-chunked.mp3", cap, {}, DownloadFailure::TooLarge},
        {"/huge.mp3", cap, {}, DownloadFailure::TooLarge},
        {"/drip.mp3", 0, {}, DownloadFailure::Stalled},
        {"/slow.mp3", 0, std::chrono::milliseconds(1500), DownloadFailure::TimedOut},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "bound" + std::to_string(n++) + ".mp3";
        HttpDownloadRequest r = Request(c.path, name);
        r.maxBytes = c.maxBytes;
        r.totalTimeout = c.totalTimeout;
        // Over a 1 s window the drip's 10 bytes a second falls below 1000, while /slow.mp3's
        // 250,000 bytes a second stays above it.
        r.minBytesPerSecond = 1000;
        r.slowWindow = std::chrono::seconds(1);
        const HttpDownloadResult result = HttpDownload(r);
        EXPECT_EQ(result.failure, c.failure)
            << c.path << ": " << DownloadFailureName(result.failure) << " curl " << result.curlCode;
        // No case may go past the cap in what it reports.
        EXPECT_LE(result.bytes, cap) << c.path;
        ExpectNothingLeft(name);
    }
}

TEST_F(HttpDownloadTest, AnEndlessBodyStopsAtTheReserveOfFreeSpace) {
    // The reserve is set so that only a few megabytes are left above it on the real disk. Other
    // programs writing meanwhile can only make it stop sooner; one freeing space could let it go
    // a little further, never the whole 64 MB the server offers.
    const auto free = FreeBytes(dir_.path());
    ASSERT_TRUE(free.has_value());
    // Setting the reserve 4 MiB below the free space leaves about 4 MiB that may be written. The
    // 32 MiB bound leaves room for other programs freeing space, while staying well under the 64
    // MiB the server offers.
    const std::uint64_t room = std::uint64_t{4} << 20;
    for (const char* path : {"/endless.mp3", "/endless-chunked.mp3"}) {
        HttpDownloadRequest r = Request(path, "reserve.mp3");
        // Free space is read again for each path, so the reserve follows the disk as it is at that
        // moment.
        r.reserveBytes = *FreeBytes(dir_.path()) - room;
        const HttpDownloadResult result = HttpDownload(r);
        EXPECT_EQ(result.failure, DownloadFailure::DiskFull)
            << path << ": " << DownloadFailureName(result.failure);
        EXPECT_LT(result.bytes, std::uint64_t{32} << 20) << path;
        ExpectNothingLeft("reserve.mp3");
    }
}

// A redirect from a public address may not lead to this machine's own services; a transfer that
// started on a local address (a local server) may follow it.
TEST_F(HttpDownloadTest, ARedirectFromAPublicAddressToALocalOneIsRefused) {
    // Naming server_'s own address in endpointTakenAsPublic makes a transfer that starts there
    // count as coming from a public address.
    const std::string self = "127.0.0.1:" + std::to_string(server_->port());
    HttpDownloadRequest refused = Request("/to-internal", "internal.mp3");
    refused.endpointTakenAsPublic = self;
    const HttpDownloadResult result = HttpDownload(refused);
    EXPECT_EQ(result.failure, DownloadFailure::LocalAddress) << DownloadFailureName(result.failure);
    ExpectNothingLeft("internal.mp3");
    EXPECT_EQ(other_->RequestCount(), 0u);

    HttpLimits limits;
    limits.endpointTakenAsPublic = self;
    // Text fetches obey the same rule: HttpGetText returns empty text and PerformHttpGet reports
    // refusedLocal, while other_ never receives a request.
    EXPECT_EQ(HttpGetText(server_->Url("/to-internal"), {}, limits), "");
    EXPECT_EQ(other_->RequestCount(), 0u);
    HttpTransferRequest text;
    text.url = server_->Url("/to-internal");
    text.limits = limits;
    EXPECT_TRUE(PerformHttpGet(text).refusedLocal);
    EXPECT_EQ(other_->RequestCount(), 0u);

    // An episode address named by a feed from a public address is held to the same rule.
    HttpDownloadRequest named = Request("/x", "named.mp3");
    // Here the URL itself is local, and the origin on the address taken as public is what brings
    // the rule into force.
    named.url = other_->Url("/admin");
    named.origin = server_->Url("/feed.xml");
    named.endpointTakenAsPublic = self;
    EXPECT_EQ(HttpDownload(named).failure, DownloadFailure::LocalAddress);
    ExpectNothingLeft("named.mp3");
    EXPECT_EQ(other_->RequestCount(), 0u);

    // Started on a local address: the local test hosts keep working.
    named.endpointTakenAsPublic.clear();
    ASSERT_TRUE(HttpDownload(named).ok);
    EXPECT_EQ(test::ReadFile(dir_ / "named.mp3"), "internal answer");
    ASSERT_TRUE(HttpDownload(Request("/to-internal", "local.mp3")).ok);
    EXPECT_EQ(test::ReadFile(dir_ / "local.mp3"), "internal answer");
    EXPECT_EQ(HttpGetText(server_->Url("/to-internal")), "internal answer");
}

// The local cases cover the loopback, unspecified, private, link-local, shared and unique-local
// ranges, and IPv4 addresses mapped into IPv6. The non-local cases sit just outside those ranges,
// such as 172.15, 172.32 and 100.128, along with public addresses. A host name and empty text are
// not addresses and count as not local.
TEST(HttpAddresses, LocalNetworkAddressesAreTold) {
    struct Case {
        const char* address;
        bool local;
    } const cases[] = {
        {"127.0.0.1", true},
        {"127.9.9.9", true},
        {"0.0.0.0", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"192.168.1.1", true},
        {"169.254.169.254", true},
        {"100.64.0.1", true},
        {"::1", true},
        {"::", true},
        {"fe80::1", true},
        {"fd00::1", true},
        {"fc12::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true},
        {"8.8.8.8", false},
        {"172.32.0.1", false},
        {"172.15.255.255", false},
        {"100.128.0.1", false},
        {"2001:db8::1", false},
        {"::ffff:8.8.8.8", false},
        {"localhost", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLocalNetworkAddress(c.address), c.local) << c.address;
}

// Partial files left by a crash go; links, fresh ones and ones a download holds stay.
TEST(StalePartials, OnlyOldPlainPartialFilesOfOursNotHeldAreRemoved) {
    test::TempDir dir;
    // Both times are set back by the given hours. AT_SYMLINK_NOFOLLOW ages a link itself, not the
    // file it points to.
    const auto age = [](const fs::path& path, std::chrono::hours hours) {
        const timespec when{::time(nullptr) - static_cast<time_t>(hours.count() * 3600), 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    test::WriteFile(dir / "old.mp3.part", "x");
    age(dir / "old.mp3.part", std::chrono::hours(30));
    test::WriteFile(dir / "fresh.mp3.part", "x");
    age(dir / "fresh.mp3.part", std::chrono::hours(2));
    test::WriteFile(dir / "old.mp3", "x");
    age(dir / "old.mp3", std::chrono::hours(30));
    test::WriteFile(dir / "held.mp3.part", "x");
    age(dir / "held.mp3.part", std::chrono::hours(30));
    fs::create_symlink(dir / "old.mp3", dir / "link.mp3.part");
    age(dir / "link.mp3.part", std::chrono::hours(30));
    // An exclusive non-blocking flock marks the file as held by a running download.
    const int held = ::open((dir / "held.mp3.part").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // The result counts removals. Only old.mp3.part goes: fresh.mp3.part is under 24 hours old,
    // old.mp3 has no .part suffix, held.mp3.part is locked and link.mp3.part is a link.
    EXPECT_EQ(RemoveStalePartials(dir.path(), std::chrono::hours(24)), 1);
    EXPECT_FALSE(fs::exists(dir / "old.mp3.part"));
    for (const char* kept : {"fresh.mp3.part", "old.mp3", "held.mp3.part", "link.mp3.part"}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / kept))) << kept;
    }
    ::close(held);
    // Once the lock is released, the held file is an old plain partial file like any other and is
    // removed.
    EXPECT_EQ(RemoveStalePartials(dir.path(), std::chrono::hours(24)), 1);
    EXPECT_FALSE(fs::exists(dir / "held.mp3.part"));
}

}  // namespace
}  // namespace corvellum
