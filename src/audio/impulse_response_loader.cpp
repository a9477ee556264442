#include "audio/impulse_response_loader.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace corvellum {

struct ImpulseResponseLoader::Shared {
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool pending = false;  // a request waits to be taken
    bool running = false;  // a request is being loaded
    std::string path;
    Done done;
    // Read without the lock by the loading thread's cancel check and by posted results.
    std::atomic<std::uint64_t> newest{0};
    std::atomic<bool> closing{false};
};

ImpulseResponseLoader::ImpulseResponseLoader(ConvolutionReverb& target, Dispatcher* dispatcher)
    : target_(target), dispatcher_(dispatcher), shared_(std::make_shared<Shared>()) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: load() then reports every request as failed.
    }
}

ImpulseResponseLoader::~ImpulseResponseLoader() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
        shared_->closing = true;
        shared_->pending = false;
    }
    shared_->wake.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::uint64_t ImpulseResponseLoader::load(const std::string& path, Done done) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        generation = shared_->newest.load() + 1;
        shared_->newest = generation;
        if (thread_.joinable()) {
            shared_->path = path;
            shared_->done = std::move(done);
            shared_->pending = true;
        }
    }
    if (thread_.joinable()) {
        shared_->wake.notify_all();
    } else if (done && dispatcher_ != nullptr) {
        dispatcher_->post([done = std::move(done), path] { done(false, path); });
    }
    return generation;
}

void ImpulseResponseLoader::cancel() {
    std::lock_guard lock(shared_->mutex);
    shared_->newest = shared_->newest.load() + 1;
    shared_->pending = false;
    shared_->done = nullptr;
}

std::uint64_t ImpulseResponseLoader::generation() const {
    return shared_->newest.load();
}

bool ImpulseResponseLoader::busy() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->pending || shared_->running;
}

void ImpulseResponseLoader::run() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.quit || s.pending; });
        if (s.quit) return;
        const std::string path = std::move(s.path);
        Done done = std::move(s.done);
        const std::uint64_t generation = s.newest.load();
        s.pending = false;
        s.running = true;
        lock.unlock();

        // Superseded, cancelled or closing: stop reading and transforming at once.
        auto stale = [&] { return s.closing.load() || s.newest.load() != generation; };
        ConvolutionReverb::Prepared prepared;
        bool loaded = target_.prepareImpulseResponse(path, &prepared, stale);
        // Requests are served one after another, so an older response is never installed
        // over a newer one; the install waits at most for the block the audio thread is in.
        if (loaded && !stale()) loaded = target_.install(std::move(prepared));
        const bool report = !stale();
        if (report && done && dispatcher_ != nullptr) {
            std::weak_ptr<Shared> weak = shared_;
            dispatcher_->post([weak, generation, loaded, path, done = std::move(done)] {
                // Dropped when a newer request came, or the loader has gone.
                auto alive = weak.lock();
                if (!alive || alive->closing.load() || alive->newest.load() != generation) return;
                done(loaded, path);
            });
        }
        prepared = ConvolutionReverb::Prepared();  // a dropped result's memory, off the lock
        lock.lock();
        s.running = false;
    }
}

}  // namespace corvellum
