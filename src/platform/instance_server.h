// The running player's side of the single-instance protocol: it holds the lock file for its
// whole life and listens on a Unix-domain socket beside it. Messages from peers of the same
// user are handed to the UI thread through the dispatcher, in the order they were sent.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/dispatcher.h"
#include "platform/instance_message.h"

namespace corvellum {

constexpr const char* kInstanceLockName = "corvellum.lock";
constexpr const char* kInstanceSocketName = "corvellum.sock";

// Messages waiting for the UI thread at most; past it the oldest are dropped (and logged), so a
// flood of peers cannot grow memory without end and the newest files still arrive.
constexpr std::size_t kMaxQueuedInstanceMessages = 10000;

using InstanceHandler = std::function<void(const InstanceMessage&)>;

struct InstanceInbox;

enum class AcquireResult {
    Acquired,  // this process is the running player
    Busy,      // another process holds the lock
    Failed,    // the folder or socket cannot be used
};

class InstanceServer {
  public:
    // Takes the lock in folder and starts listening. A socket file left by a crashed player
    // (the lock was free) is replaced. Connections made before startReceiving() wait in the
    // socket's backlog.
    static std::unique_ptr<InstanceServer> Acquire(const std::filesystem::path& folder,
                                                   AcquireResult* result = nullptr);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Starts the receiving thread; messages wait in a bounded queue (kMaxQueuedInstanceMessages)
    // that tasks posted to the dispatcher empty a few at a time, calling a copy of handler on
    // the UI thread for each. The dispatcher must outlive the server.
    bool startReceiving(Dispatcher& dispatcher, InstanceHandler handler);
    // Stops receiving; the lock is kept until the server is destroyed.
    void stop();

    const std::filesystem::path& socketPath() const { return socketPath_; }

  private:
    InstanceServer() = default;
    void run();
    // Reads what one peer sent; false when its connection is done (closed, or malformed).
    bool servePeer(int connection, InstanceMessageDecoder& decoder);

    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::filesystem::path socketPath_;
    std::shared_ptr<InstanceInbox> inbox_;
    std::thread thread_;
};

}  // namespace corvellum
