// Runs folder scans (and the other ways paths become playlist entries) away from the UI
// thread, so a huge tree, a FIFO or a hung mount never freezes the window. One request counts
// at a time: a newer one supersedes the running one, whose result is then dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/background_tasks.h"
#include "playlist/folder_scan.h"

namespace corvellum {

// A scan that runs this long without a result says it is scanning, once.
inline constexpr std::chrono::milliseconds kSlowScan{1000};

// How long closing waits for a worker stuck in the file system (a hung mount) before leaving
// it behind; a worker that is merely busy stops at its next folder entry.
inline constexpr int kScanShutdownWaitMs = 2000;

class FolderScanJob {
  public:
    // Runs on the worker; must check the control between folder entries.
    using Work = std::function<FolderExpansion(const ScanControl& control)>;
    // Runs on the UI thread with the result of the latest request.
    using Done = std::function<void(FolderExpansion result)>;

    // Without a dispatcher every request runs at once on the caller's thread, done included.
    // The dispatcher must outlive the job.
    explicit FolderScanJob(Dispatcher* dispatcher, std::chrono::milliseconds slowDelay = kSlowScan);
    // Shuts down.
    ~FolderScanJob();
    FolderScanJob(const FolderScanJob&) = delete;
    FolderScanJob& operator=(const FolderScanJob&) = delete;

    // UI thread. Cancels the running request and starts this one on a worker; done runs later on
    // the UI thread unless cancel(), shutdown() or a newer start() comes first. slow runs once
    // on the UI thread when the request has run the slow delay. Returns the request's generation,
    // or 0 after shutdown (nothing runs then).
    std::uint64_t start(Work work, Done done, std::function<void()> slow = {});

    // UI thread. The running request stops at its next folder entry; its result is dropped.
    void cancel();

    // Cancels, refuses further requests and waits for the workers to end (at most
    // kScanShutdownWaitMs for one stuck in a system call). Safe to call more than once.
    void shutdown();

    // UI thread: a request has started and its result has not been delivered or dropped.
    bool busy() const;
    // Audio files the running request has found so far (0 when none runs).
    std::size_t found() const;
    // Generation of the latest request (0 before the first).
    std::uint64_t generation() const { return generation_; }

  private:
    struct Request;

    BackgroundTasks tasks_;
    bool closed_ = false;
    std::shared_ptr<Request> current_;
    std::uint64_t generation_ = 0;
};

}  // namespace corvellum
