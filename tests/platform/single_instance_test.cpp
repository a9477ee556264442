// The single-instance hand-off between real processes: a forked child plays the second
// instance and hands its command line to this process over the socket.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/instance_client.h"
#include "platform/runtime_folder.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// Collects posted tasks from the receiving thread; the test thread runs them, as the UI would.
class QueueDispatcher : public Dispatcher {
  public:
    // Runs on the server's receiving thread. notify_all wakes a runWhenPosted that is waiting on
    // the test thread.
    void post(std::function<void()> task) override {
        std::lock_guard<std::mutex> hold(lock_);
        tasks_.push_back(std::move(task));
        changed_.notify_all();
    }
    // Waits until count tasks arrived (or timeout), then runs all that are there.
    std::size_t runWhenPosted(std::size_t count, std::chrono::milliseconds timeout) {
        // The tasks are moved out under the lock and run after it is released, so a task can post
        // again without deadlocking. On time-out, whatever arrived is still run, possibly nothing.
        // The result is how many tasks ran.
        std::vector<std::function<void()>> batch;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait_for(hold, timeout, [&] { return tasks_.size() >= count; });
            batch.swap(tasks_);
        }
        for (auto& task : batch) task();
        return batch.size();
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::function<void()>> tasks_;
};

// Runs body in a forked child once the parent says go; returns a handle to release and reap it.
class Child {
  public:
    // The forked child blocks on the pipe until go() writes a byte, so the parent can start its
    // server first. If the read fails, for example because the pipe closed without go, the child
    // exits with 100. body's result becomes the exit code. _exit keeps the forked copy from
    // running the test program's exit handlers and static destructors.
    template <typename Body>
    explicit Child(Body body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[1]);
            char go = 0;
            if (::read(fds[0], &go, 1) != 1) ::_exit(100);
            ::_exit(body());
        }
        ::close(fds[0]);
        goFd_ = fds[1];
    }
    // Meant to be called once per child, since it closes the write end.
    void go() {
        const char go = 1;
        ASSERT_EQ(::write(goFd_, &go, 1), 1);
        ::close(goFd_);
        goFd_ = -1;
    }
    // The child's exit code; -1 when it did not exit normally.
    int wait() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Only the pipe end is closed here; the child is neither killed nor reaped, so the tests call
    // wait themselves.
    ~Child() {
        if (goFd_ >= 0) ::close(goFd_);
    }

  private:
    pid_t pid_ = -1;
    int goFd_ = -1;
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    // Both the temporary folder and the run folder are made owner-only before any server or settle
    // uses them.
    SingleInstanceTest() {
        ::chmod(dir.path().c_str(), 0700);
        folder = dir / "run";
        ::mkdir(folder.c_str(), 0700);
    }
    // Returns whatever Acquire returns, null included. Each message is appended to received when
    // its posted task runs, which happens on the test thread inside receiveUntil.
    std::unique_ptr<InstanceServer> StartServer() {
        auto server = InstanceServer::Acquire(folder);
        if (server) {
            server->startReceiving(dispatcher,
                                   [this](const InstanceMessage& m) { received.push_back(m); });
        }
        return server;
    }
    // Runs the posted tasks, as the UI would, until count messages arrived or the time is up;
    // the number that arrived.
    std::size_t receiveUntil(std::size_t count, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (received.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            dispatcher.runWhenPosted(1, left);
        }
        return received.size();
    }
    test::TempDir dir;
    fs::path folder;
    QueueDispatcher dispatcher;
    std::vector<InstanceMessage> received;
};

// Plain names alternate with names holding a newline, bytes that are not UTF-8, quotes and shell
// characters, or a leading dash with UTF-8. The child passes relative names from inside the files
// folder. Each path received must therefore equal files/name, in the original order.
TEST_F(SingleInstanceTest, SecondProcessHandsFiftyPathsOverIntactAndInOrder) {
    const fs::path files = dir / "files";
    fs::create_directory(files);
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        std::string name = "track " + std::to_string(i);
        if (i % 5 == 1) name += "\nwith newline";
        if (i % 5 == 2) name += " \xff\xfe not utf-8 \xc3";
        if (i % 5 == 3) name += " \"quoted\" 'single' $HOME;";
        if (i % 5 == 4) name = "-" + name + " caf\xc3\xa9";
        test::WriteFile(files / name, "x");
        names.push_back(name);
    }
    // Relative names, as a shell passes them; a missing one in the middle is skipped.
    std::vector<std::string> args = names;
    // The missing name is absent from names, so received[i] still lines up with names[i].
    args.insert(args.begin() + 20, "does not exist.mp3");

    // Exits 0 only on a hand-off, 10 if chdir fails, 1 for any other role.
    Child child([&] {
        if (::chdir(files.c_str()) != 0) return 10;
        InstanceStart start = SettleSingleInstance(args, false, folder);
        return start.role == InstanceRole::HandedOff ? 0 : 1;
    });
    auto server = StartServer();
    ASSERT_TRUE(server);
    child.go();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(receiveUntil(50, std::chrono::seconds(30)), 50u);

    ASSERT_EQ(received.size(), 50u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only the first message opens a new list; all later ones add to it.
        EXPECT_EQ(received[i].kind, i == 0 ? COPYDATA_OPEN_FIRST : COPYDATA_OPEN_MORE);
        EXPECT_EQ(received[i].path, (files / names[i]).string()) << i;
    }
}

// Settles in this process against the server started above. The cases show: with no existing path,
// one instance gives an activate and multiple give Secondary with nothing sent. A URL passes
// unchanged while "ftp:/not-a-url" is dropped like a missing file. An existing file is handed over
// even when multiple instances are allowed.
TEST_F(SingleInstanceTest, WhoStartsBesideAndWhoHandsOver) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    const std::string existing = (dir / "song.mp3").string();
    test::WriteFile(existing, "x");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool allowMultiple;
        InstanceRole role;
        std::vector<InstanceMessage> sent;
    };
    const Case cases[] = {
        {"no arguments: bring the player to the front",
         {},
         false,
         InstanceRole::HandedOff,
         {{COPYDATA_ACTIVATE, ""}}},
        {"only missing paths count as none",
         {"/no/such/file.mp3"},
         false,
         InstanceRole::HandedOff,
         {{COPYDATA_ACTIVATE, ""}}},
        {"multiple instances allowed, no file", {}, true, InstanceRole::Secondary, {}},
        {"multiple instances allowed, missing file",
         {"/no/such.mp3"},
         true,
         InstanceRole::Secondary,
         {}},
        {"a URL goes over as it is, before or among files",
         {"http://radio.example/live.pls", existing, "ftp:/not-a-url"},
         false,
         InstanceRole::HandedOff,
         {{COPYDATA_OPEN_FIRST, "http://radio.example/live.pls"}, {COPYDATA_OPEN_MORE, existing}}},
        {"multiple instances allowed, a file still goes over",
         {existing},
         true,
         InstanceRole::HandedOff,
         {{COPYDATA_OPEN_FIRST, existing}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        InstanceStart start = SettleSingleInstance(c.args, c.allowMultiple, folder);
        EXPECT_EQ(start.role, c.role);
        EXPECT_EQ(start.server, nullptr);
        // For the Secondary cases count is 0, so this returns at once and received stays empty for
        // the comparison.
        receiveUntil(c.sent.size(), std::chrono::seconds(30));
        EXPECT_EQ(received, c.sent);
    }
}

// A socket file bound and closed without removal: what a crashed player leaves behind.
void LeaveStaleSocket(const fs::path& path) {
    // The path stays on disk as a socket that nothing listens on, so connecting to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(fd, 1);
    ::close(fd);
    ASSERT_TRUE(fs::exists(fs::symlink_status(path)));
}

// Expected: the dead socket and the unlocked lock file do not stop the first settle from becoming
// Primary with a server. That server must then take the activate of a second settle.
TEST_F(SingleInstanceTest, StaleSocketOfACrashedPlayerIsTakenOver) {
    LeaveStaleSocket(folder / kInstanceSocketName);
    test::WriteFile(folder / kInstanceLockName, "");  // the lock file stays, but unlocked
    // Nobody listens: a sender is refused at once instead of waiting.
    EXPECT_FALSE(SendInstanceMessages(folder / kInstanceSocketName, {{COPYDATA_ACTIVATE, ""}}));

    InstanceStart first = SettleSingleInstance({}, false, folder);
    ASSERT_EQ(first.role, InstanceRole::Primary);
    ASSERT_TRUE(first.server);
    first.server->startReceiving(dispatcher,
                                 [this](const InstanceMessage& m) { received.push_back(m); });
    EXPECT_EQ(SettleSingleInstance({}, false, folder).role, InstanceRole::HandedOff);
    receiveUntil(1, std::chrono::seconds(30));
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{COPYDATA_ACTIVATE, ""}}));

    // Closing removes the socket and frees the lock for the next player.
    first.server.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / kInstanceSocketName)));
    EXPECT_EQ(SettleSingleInstance({}, false, folder).role, InstanceRole::Primary);
}

TEST_F(SingleInstanceTest, PlayerHoldingTheLockButNotAnsweringMeansStartBeside) {
    // A player that is still starting or already closing: lock held, nothing listening.
    const int lockFd = ::open((folder / kInstanceLockName).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    LeaveStaleSocket(folder / kInstanceSocketName);
    const auto begin = std::chrono::steady_clock::now();
    InstanceStart start = SettleSingleInstance({}, false, folder);
    EXPECT_EQ(start.role, InstanceRole::Secondary);
    // The one-second bound checks that a held lock with nobody listening turns into Secondary
    // without a long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    ::close(lockFd);
}

// Folders opened for search (0711) and a socket open to all (0777) let the child, running as user
// and group 65534, connect. Then only the server's check of the peer's credentials can turn it
// away.
TEST_F(SingleInstanceTest, PeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    // Let the other user reach the socket, so that only the credential check can stop it.
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(folder.c_str(), 0711);
    const fs::path socketPath = folder / kInstanceSocketName;
    Child child([&] {
        // Exit codes: 20 if dropping to the other user failed, 2 if connect failed, 1 if the
        // server confirmed with a byte, 0 if it closed without one.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 20;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 2;
        const std::string bytes = EncodeInstanceMessage({COPYDATA_OPEN_FIRST, "/etc/hostname"});
        (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char ack = 0;
        return ::recv(fd, &ack, 1, 0) == 1 ? 1 : 0;  // 0: closed on us without a confirmation
    });
    auto server = StartServer();
    ASSERT_TRUE(server);
    ASSERT_EQ(::chmod(socketPath.c_str(), 0777), 0);
    child.go();
    EXPECT_EQ(child.wait(), 0);  // 2 would mean it never got to the credential check
    // For 300 ms no message from the refused peer may arrive.
    EXPECT_EQ(receiveUntil(1, std::chrono::milliseconds(300)), 0u);

    // The listener goes on serving our own user.
    EXPECT_EQ(SettleSingleInstance({}, false, folder).role, InstanceRole::HandedOff);
    EXPECT_EQ(receiveUntil(1, std::chrono::seconds(30)), 1u);
}

// A peer that sent 5 bytes of a message and then stays silent must not keep the settle from being
// served. Once it closes, only the activate is received; its partial message never is.
TEST_F(SingleInstanceTest, SilentPeerDoesNotBlockTheNextOne) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server->socketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A half-written message and then silence.
    const std::string bytes = EncodeInstanceMessage({COPYDATA_OPEN_FIRST, "/x"});
    ASSERT_EQ(::send(silent, bytes.data(), 5, 0), 5);
    EXPECT_EQ(SettleSingleInstance({}, false, folder).role, InstanceRole::HandedOff);
    ::close(silent);
    receiveUntil(1, std::chrono::seconds(30));
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{COPYDATA_ACTIVATE, ""}}));
}

// Returns -1 when connect fails, after closing the socket it made.
int ConnectTo(const fs::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Even-numbered peers send nothing and odd-numbered ones send 5 bytes, and all stay open. A real
// hand-off must still finish within a second and be the only message received.
TEST_F(SingleInstanceTest, ManyStuckPeersDoNotHoldUpARealHandOff) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    // More stuck peers than are served at once: silent ones and half-written ones.
    const std::string bytes = EncodeInstanceMessage({COPYDATA_OPEN_FIRST, "/stuck.mp3"});
    std::vector<int> stuck;
    for (int i = 0; i < 24; ++i) {
        const int fd = ConnectTo(server->socketPath());
        ASSERT_GE(fd, 0);
        if (i % 2 == 1) ASSERT_EQ(::send(fd, bytes.data(), 5, 0), 5);
        stuck.push_back(fd);
    }
    const std::string real = (dir / "real.mp3").string();
    test::WriteFile(real, "");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(SettleSingleInstance({real}, false, folder).role, InstanceRole::HandedOff);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1))
        << "the hand-off waited on the stuck peers";
    receiveUntil(1, std::chrono::seconds(30));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, COPYDATA_OPEN_FIRST);
    EXPECT_EQ(received[0].path, real);
    for (int fd : stuck) ::close(fd);
}

// The path is 65 characters, so at 100 ms per byte the whole message would take at least 6.5 s. A
// failed send, or a non-blocking recv that returns 0, means the server closed. The drop must come
// within 4 s and deliver nothing. MSG_NOSIGNAL makes a send on the closed socket fail instead of
// raising SIGPIPE.
TEST_F(SingleInstanceTest, APeerThatTricklesIsDroppedAtItsDeadline) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    // A whole message sent a byte at a time, slower than the deadline allows.
    const std::string bytes =
        EncodeInstanceMessage({COPYDATA_OPEN_FIRST, "/" + std::string(60, 'x') + ".mp3"});
    const int fd = ConnectTo(server->socketPath());
    ASSERT_GE(fd, 0);
    const auto begin = std::chrono::steady_clock::now();
    bool dropped = false;
    for (std::size_t i = 0; i < bytes.size() && !dropped; ++i) {
        if (::send(fd, &bytes[i], 1, MSG_NOSIGNAL) != 1) dropped = true;
        char ack = 0;
        if (::recv(fd, &ack, 1, MSG_DONTWAIT) == 0) dropped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    ::close(fd);
    EXPECT_TRUE(dropped) << "the peer was served to the end of its message";
    EXPECT_LT(elapsed, std::chrono::seconds(4));
    EXPECT_EQ(receiveUntil(1, std::chrono::milliseconds(200)), 0u);
}

// Tasks run only inside receiveUntil, so the whole flood piles up before anything is handed on.
// Example: kMaxQueuedInstanceMessages + 500 flood messages plus one activate make kMax + 501 in
// all. Only the newest kMax are kept, so indexes 0 to 500 are dropped. The first kept is
// /music/501.mp3, which was sent as OPEN_MORE and arrives as OPEN_FIRST.
TEST_F(SingleInstanceTest, AFloodKeepsOnlyTheNewestMessagesWaiting) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    // More messages than may wait, sent while the UI thread is busy (no task runs meanwhile).
    constexpr std::size_t kExtra = 500;
    std::vector<InstanceMessage> flood;
    for (std::size_t i = 0; i < kMaxQueuedInstanceMessages + kExtra; ++i) {
        flood.push_back({i == 0 ? COPYDATA_OPEN_FIRST : COPYDATA_OPEN_MORE,
                         "/music/" + std::to_string(i) + ".mp3"});
    }
    ASSERT_TRUE(SendInstanceMessages(server->socketPath(), flood));
    // A later sender's message comes after the flood, and the oldest make room for it.
    ASSERT_TRUE(SendInstanceMessages(server->socketPath(), {{COPYDATA_ACTIVATE, ""}}));
    EXPECT_EQ(receiveUntil(kMaxQueuedInstanceMessages, std::chrono::seconds(20)),
              kMaxQueuedInstanceMessages);
    ASSERT_EQ(received.size(), kMaxQueuedInstanceMessages);
    // The kept part of the list still starts a new list.
    EXPECT_EQ(received.front(), (InstanceMessage{COPYDATA_OPEN_FIRST, "/music/501.mp3"}));
    EXPECT_EQ(received[1], (InstanceMessage{COPYDATA_OPEN_MORE, "/music/502.mp3"}));
    EXPECT_EQ(received[received.size() - 2].path,
              "/music/" + std::to_string(kMaxQueuedInstanceMessages + kExtra - 1) + ".mp3");
    EXPECT_EQ(received.back(), (InstanceMessage{COPYDATA_ACTIVATE, ""}));
    // Nothing more is handed on later.
    EXPECT_EQ(receiveUntil(kMaxQueuedInstanceMessages + 1, std::chrono::milliseconds(200)),
              kMaxQueuedInstanceMessages);
}

// When the second argument is true, a missing folder is created with owner-only permissions. The
// checks show it still rejects a 0755 folder, a symlink even to a private folder, a missing folder
// when creation is not asked for, and, under root, a folder owned by another user.
TEST(RuntimeFolder, OnlyAPrivateFolderOfOurOwnIsUsed) {
    test::TempDir dir;
    const fs::path made = dir / "made";
    EXPECT_TRUE(IsPrivateFolder(made, true));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::mask, fs::perms::owner_all);

    const fs::path open = dir / "open";
    ::mkdir(open.c_str(), 0755);
    EXPECT_FALSE(IsPrivateFolder(open, true));

    fs::create_directory_symlink(made, dir / "link");
    EXPECT_FALSE(IsPrivateFolder(dir / "link", true));  // even to a private folder
    EXPECT_FALSE(IsPrivateFolder(dir / "missing", false));

    if (::geteuid() == 0) {
        const fs::path foreign = dir / "foreign";
        ::mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(IsPrivateFolder(foreign, true));
    }
}

TEST(RuntimeFolder, UsesXdgRuntimeDirWhenPrivate) {
    test::TempDir dir;
    const fs::path runtime = dir / "xdg";
    ::mkdir(runtime.c_str(), 0700);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied now, because the setenv below may invalidate the pointer getenv
    // returned. saved is then only tested for null.
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), runtime);
    ::chmod(runtime.c_str(), 0755);
    // When XDG_RUNTIME_DIR is no longer private, the fallback is /tmp/corvellum- followed by the
    // effective uid, e.g. /tmp/corvellum-1000 for uid 1000.
    const fs::path fallback = "/tmp/corvellum-" + std::to_string(::geteuid());
    EXPECT_EQ(RuntimeFolder(), fallback);
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
}  // namespace corvellum
