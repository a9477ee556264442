/*
 * Turns the command-line arguments of a second start into framed messages and hands them to the
 * running player over its Unix-domain socket. HandOffMessages decides what is sent.
 * SendInstanceMessages owns the socket and closes it on every path. SendOver connects, writes
 * every message in one buffer through SendAll, closes its writing half so the receiver sees the
 * end, and then waits for a one-byte confirmation.
 */
#include "platform/instance_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>

namespace corvellum {

namespace {

// The playlist's rule for a URL entry: a letter, more scheme characters, then "://".
bool IsUrlArgument(std::string_view arg) {
    const std::size_t sep = arg.find("://");
    if (sep == std::string_view::npos || sep < 2) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(arg[0])) return false;
    for (std::size_t i = 1; i < sep; ++i) {
        const char c = arg[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<InstanceMessage> HandOffMessages(const std::vector<std::string>& paths) {
    std::vector<InstanceMessage> messages;
    for (const std::string& path : paths) {
        std::string target;
        if (IsUrlArgument(path)) {
            // A station address opens in the running player as it would in a new one.
            target = path;
        } else {
            std::error_code ec;
            // The error_code overload keeps exists() from throwing, and an error counts as not
            // existing, so an unreadable or missing path is skipped without a word.
            if (path.empty() || !std::filesystem::exists(std::filesystem::path(path), ec)) {
                continue;
            }
            std::filesystem::path full = std::filesystem::absolute(path, ec);
            if (ec) continue;
            target = full.string();
        }
        InstanceMessage message;
        // The kind follows what was kept, not the argument's position: if the first argument is
        // skipped, the next kept one becomes kind 1.
        message.kind = messages.empty() ? COPYDATA_OPEN_FIRST : COPYDATA_OPEN_MORE;
        message.path = std::move(target);
        // An entry that fails validation, such as one over kMaxInstancePathBytes, is dropped, and
        // the next kept entry still gets kind 1 when nothing was kept before it.
        if (IsValidInstanceMessage(message)) messages.push_back(std::move(message));
    }
    // Nothing usable was given, so the running player is only asked to come to the front, with an
    // empty path as kind 3 requires.
    if (messages.empty()) messages.push_back({COPYDATA_ACTIVATE, {}});
    return messages;
}

namespace {

bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL, a peer that has gone yields an error instead of SIGPIPE. A zero
        // return also fails, so the loop cannot spin.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SendOver(int fd, const std::filesystem::path& socketPath,
              const std::vector<InstanceMessage>& messages, int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = socketPath.string();
    // The path must fit together with its terminating NUL, which the memcpy copies too.
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;

    std::string bytes;
    for (const InstanceMessage& message : messages) bytes += EncodeInstanceMessage(message);
    // Closing the writing half is what lets the server reach end of stream, and it confirms only
    // there.
    if (!SendAll(fd, bytes) || ::shutdown(fd, SHUT_WR) != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The remaining time is recomputed on every pass, so retries after EINTR never stretch the
        // overall timeout.
        if (left <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char ack = 0;
        const ssize_t n = ::recv(fd, &ack, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        // Only the single byte 0x06 is success. An early close (n == 0), any other byte or a read
        // error means false.
        return n == 1 && ack == 0x06;
    }
}

}  // namespace

bool SendInstanceMessages(const std::filesystem::path& socketPath,
                          const std::vector<InstanceMessage>& messages, int timeoutMs) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = SendOver(fd, socketPath, messages, timeoutMs);
    ::close(fd);
    return ok;
}

}  // namespace corvellum
