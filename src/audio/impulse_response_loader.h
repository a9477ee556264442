// Loads impulse responses into a running convolver on a thread of its own, so that reading and
// transforming a large file never holds up the thread that asks for it. While a load runs, the
// response already installed (or none) keeps playing; the new one replaces it in one step between
// two blocks. A newer request supersedes an older one, whose result is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/convolution_reverb.h"
#include "common/background_tasks.h"

namespace corvellum {

class ImpulseResponseLoader {
  public:
    // Runs on the dispatcher's thread, for the newest request only; `loaded` false when the file
    // could not be used (the previous response then stays).
    using Done = std::function<void(bool loaded, const std::string& path)>;

    // Both must outlive the loader. Without a dispatcher a load runs on the caller's thread and
    // is installed, not reported.
    ImpulseResponseLoader(ConvolutionReverb& target, Dispatcher* dispatcher);
    // Cancels what runs and waits for it (it reads the convolver's settings).
    ~ImpulseResponseLoader();
    ImpulseResponseLoader(const ImpulseResponseLoader&) = delete;
    ImpulseResponseLoader& operator=(const ImpulseResponseLoader&) = delete;

    // Queues a load and returns its generation. Never blocks on the file.
    std::uint64_t load(const std::string& path, Done done = {});
    // Drops the queued and running requests; their results are neither installed nor reported.
    void cancel();
    // The generation of the newest request (0 before the first).
    std::uint64_t generation() const;
    // True while a request is queued or being loaded.
    bool busy() const;

  private:
    struct State;

    ConvolutionReverb& target_;
    std::shared_ptr<State> state_;  // posted results hold it weakly: dropped once we are gone
    BackgroundTasks tasks_;
};

}  // namespace corvellum
