#include "platform/instance_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "common/log.h"

namespace corvellum {
namespace {

// A peer has this long from its connection to its last byte; one that stalls is dropped. The
// sending side waits longer for the confirmation (5 s), so a real peer is never cut off.
constexpr auto kPeerDeadline = std::chrono::milliseconds(2000);
// Peers served at once; a newcomer past this drops the oldest.
constexpr std::size_t kMaxPeers = 16;
constexpr char kAck = 0x06;
// Messages handled per task on the UI thread, so that a long queue leaves room for key presses.
constexpr std::size_t kMessagesPerTask = 64;

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// Shared with the tasks on the UI thread, which may run after the server is gone.
struct InstanceInbox {
    Dispatcher* dispatcher = nullptr;
    InstanceHandler handler;
    std::mutex lock;
    std::deque<InstanceMessage> queue;
    std::size_t dropped = 0;
    bool taskPosted = false;
};

namespace {

void HandleQueued(const std::shared_ptr<InstanceInbox>& inbox);

// Called with the inbox locked.
void PostHandlerTask(const std::shared_ptr<InstanceInbox>& inbox) {
    inbox->taskPosted = true;
    inbox->dispatcher->post([inbox] { HandleQueued(inbox); });
}

// On the UI thread: a batch of messages, then another task while more wait.
void HandleQueued(const std::shared_ptr<InstanceInbox>& inbox) {
    std::vector<InstanceMessage> batch;
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(inbox->lock);
        while (!inbox->queue.empty() && batch.size() < kMessagesPerTask) {
            batch.push_back(std::move(inbox->queue.front()));
            inbox->queue.pop_front();
        }
        dropped = std::exchange(inbox->dropped, 0);
        if (inbox->queue.empty()) {
            inbox->taskPosted = false;
        } else {
            PostHandlerTask(inbox);
        }
    }
    if (dropped > 0) {
        LogWriteF("INSTANCE", "Too many messages waiting; dropped the %zu oldest", dropped);
    }
    for (const InstanceMessage& message : batch) inbox->handler(message);
}

void Enqueue(const std::shared_ptr<InstanceInbox>& inbox, InstanceMessage message) {
    std::lock_guard<std::mutex> hold(inbox->lock);
    inbox->queue.push_back(std::move(message));
    if (inbox->queue.size() > kMaxQueuedInstanceMessages) {
        const bool firstOfList = inbox->queue.front().kind == COPYDATA_OPEN_FIRST;
        inbox->queue.pop_front();
        ++inbox->dropped;
        // The list the dropped message began is still a new list: its oldest kept file starts it.
        if (firstOfList && inbox->queue.front().kind == COPYDATA_OPEN_MORE) {
            inbox->queue.front().kind = COPYDATA_OPEN_FIRST;
        }
    }
    if (!inbox->taskPosted) PostHandlerTask(inbox);
}

}  // namespace

std::unique_ptr<InstanceServer> InstanceServer::Acquire(const std::filesystem::path& folder,
                                                        AcquireResult* result) {
    AcquireResult ignored;
    AcquireResult& outcome = result ? *result : ignored;
    outcome = AcquireResult::Failed;
    if (folder.empty()) return nullptr;

    std::unique_ptr<InstanceServer> server(new InstanceServer());
    const std::string lockPath = (folder / kInstanceLockName).string();
    server->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (server->lockFd_ < 0) {
        LogWriteF("INSTANCE", "Cannot open lock file %s: %s", lockPath.c_str(), strerror(errno));
        return nullptr;
    }
    if (::flock(server->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) outcome = AcquireResult::Busy;
        return nullptr;
    }

    // Holding the lock means no live player owns a socket here: whatever file is left is stale.
    server->socketPath_ = folder / kInstanceSocketName;
    sockaddr_un address{};
    if (!FillAddress(server->socketPath_, address)) {
        LogWrite("INSTANCE", "Socket path too long");
        return nullptr;
    }
    const std::string socketText = server->socketPath_.string();
    if (::unlink(socketText.c_str()) == 0) LogWrite("INSTANCE", "Replaced a stale socket file");

    server->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->listenFd_ < 0 ||
        ::bind(server->listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server->listenFd_, 128) != 0) {
        LogWriteF("INSTANCE", "Cannot listen on %s: %s", socketText.c_str(), strerror(errno));
        return nullptr;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
    server->wakeRead_ = pipeFds[0];
    server->wakeWrite_ = pipeFds[1];
    outcome = AcquireResult::Acquired;
    return server;
}

InstanceServer::~InstanceServer() {
    stop();
    // Socket first, lock last: a newcomer that gets the lock never sees our live socket.
    if (listenFd_ >= 0) {
        CloseFd(listenFd_);
        ::unlink(socketPath_.string().c_str());
    }
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
    CloseFd(lockFd_);
}

bool InstanceServer::startReceiving(Dispatcher& dispatcher, InstanceHandler handler) {
    if (thread_.joinable() || listenFd_ < 0) return false;
    inbox_ = std::make_shared<InstanceInbox>();
    inbox_->dispatcher = &dispatcher;
    inbox_->handler = std::move(handler);
    thread_ = std::thread([this] { run(); });
    return true;
}

void InstanceServer::stop() {
    if (!thread_.joinable()) return;
    const char wake = 1;
    (void)!::write(wakeWrite_, &wake, 1);
    thread_.join();
}

namespace {

struct Peer {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
    InstanceMessageDecoder decoder;
};

// Our own user's peers only; another user's connection is closed unread.
bool SameUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::geteuid()) {
        LogWriteF("INSTANCE", "Refused a connection from uid %u", static_cast<unsigned>(peer.uid));
        return false;
    }
    return true;
}

}  // namespace

void InstanceServer::run() {
    // Peers are served side by side: a silent or slow one holds only its own slot, until its
    // deadline, and a full table drops its oldest peer, so a real hand-off is never held up.
    std::vector<Peer> peers;
    std::vector<pollfd> fds;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = peers.begin(); it != peers.end();) {
            if (it->deadline <= now) {
                LogWrite("INSTANCE", "Dropped a peer that did not finish in time");
                ::close(it->fd);
                it = peers.erase(it);
            } else {
                ++it;
            }
        }
        int timeoutMs = -1;
        for (const Peer& peer : peers) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(peer.deadline - now).count();
            const int wait = static_cast<int>(left) + 1;
            if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = wait;
        }
        fds.assign({{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        for (const Peer& peer : peers) fds.push_back({peer.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;

        // Peers first (by index into fds, before the table changes), then newcomers.
        std::vector<bool> done(peers.size(), false);
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (fds[i + 2].revents != 0) done[i] = !servePeer(peers[i].fd, peers[i].decoder);
        }
        for (std::size_t i = peers.size(); i-- > 0;) {
            if (!done[i]) continue;
            ::close(peers[i].fd);
            peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            if (!SameUser(connection)) {
                ::close(connection);
                continue;
            }
            if (peers.size() >= kMaxPeers) {
                LogWrite("INSTANCE", "Too many peers waiting; dropped the oldest");
                ::close(peers.front().fd);
                peers.erase(peers.begin());
            }
            Peer peer;
            peer.fd = connection;
            peer.deadline = std::chrono::steady_clock::now() + kPeerDeadline;
            peers.push_back(std::move(peer));
        }
    }
    for (Peer& peer : peers) ::close(peer.fd);
}

bool InstanceServer::servePeer(int connection, InstanceMessageDecoder& decoder) {
    char buffer[4096];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) {
        // The peer has said all: confirm when it ended on a whole message.
        if (decoder.atBoundary()) (void)!::send(connection, &kAck, 1, MSG_NOSIGNAL);
        return false;
    }
    std::vector<InstanceMessage> messages;
    const bool ok = decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), messages);
    // The path is copied into the queue: the sender may be gone by the time it is handled.
    for (InstanceMessage& message : messages) Enqueue(inbox_, std::move(message));
    if (!ok) LogWrite("INSTANCE", "Dropped a connection with malformed messages");
    return ok;
}

}  // namespace corvellum
