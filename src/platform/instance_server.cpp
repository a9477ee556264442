#include "platform/instance_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/log.h"

namespace corvellum {
namespace {

// A peer that connects and then says nothing is dropped after this long, so it cannot hold up
// the files of the next one.
constexpr int kPeerSilenceMs = 2000;
constexpr char kAck = 0x06;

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
    dispatcher_ = &dispatcher;
    handler_ = std::move(handler);
    thread_ = std::thread([this] { run(); });
    return true;
}

void InstanceServer::stop() {
    if (!thread_.joinable()) return;
    const char wake = 1;
    (void)!::write(wakeWrite_, &wake, 1);
    thread_.join();
}

void InstanceServer::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        serveConnection(connection);
        ::close(connection);
    }
}

void InstanceServer::serveConnection(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::geteuid()) {
        LogWriteF("INSTANCE", "Refused a connection from uid %u", static_cast<unsigned>(peer.uid));
        return;
    }

    InstanceMessageDecoder decoder;
    std::vector<InstanceMessage> messages;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kPeerSilenceMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[1].revents != 0) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        messages.clear();
        const bool ok =
            decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), messages);
        // The path is copied into the task: the sender may be gone by the time it runs.
        for (InstanceMessage& message : messages) {
            dispatcher_->post(
                [handler = handler_, message = std::move(message)] { handler(message); });
        }
        if (!ok) {
            LogWrite("INSTANCE", "Dropped a connection with malformed messages");
            return;
        }
    }
    if (decoder.atBoundary()) (void)!::send(connection, &kAck, 1, MSG_NOSIGNAL);
}

}  // namespace corvellum
