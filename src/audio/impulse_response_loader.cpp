#include "audio/impulse_response_loader.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace corvellum {

struct ImpulseResponseLoader::State {
    std::uint64_t newest = 0;  // UI thread only
    CancelFlag cancel;         // of the newest request
    bool reports = true;       // false without a dispatcher: results are installed, not reported
};

ImpulseResponseLoader::ImpulseResponseLoader(ConvolutionReverb& target, Dispatcher* dispatcher)
    : target_(target), state_(std::make_shared<State>()), tasks_(dispatcher) {
    state_->reports = dispatcher != nullptr;
}

ImpulseResponseLoader::~ImpulseResponseLoader() {
    cancel();
    // The tasks read the convolver: they stop at their next slice, and are waited for.
    tasks_.shutDown(std::chrono::hours(1));
}

std::uint64_t ImpulseResponseLoader::load(const std::string& path, Done done) {
    cancel();
    const std::uint64_t generation = state_->newest;
    state_->cancel = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<State> weak = state_;
    ConvolutionReverb* target = &target_;
    tasks_.run(
        [target, weak, generation, path, done = std::move(done)](const CancelFlag& cancel) {
            auto prepared = std::make_shared<ConvolutionReverb::Prepared>();
            const bool read = target->prepareImpulseResponse(path, prepared.get(),
                                                             [&cancel] { return cancel->load(); });
            return BackgroundTasks::Result{[target, weak, generation, path, done, prepared, read] {
                                               // Dropped when a newer request came, or the loader
                                               // has gone.
                                               auto state = weak.lock();
                                               if (!state || state->newest != generation) return;
                                               // Requests are applied here one at a time, so an
                                               // older response is never installed over a newer
                                               // one.
                                               const bool loaded =
                                                   read && target->install(std::move(*prepared));
                                               if (done && state->reports) done(loaded, path);
                                           },
                                           {}};
        },
        state_->cancel);
    return generation;
}

void ImpulseResponseLoader::cancel() {
    if (state_->cancel) state_->cancel->store(true);
    ++state_->newest;
}

std::uint64_t ImpulseResponseLoader::generation() const {
    return state_->newest;
}

bool ImpulseResponseLoader::busy() const {
    return tasks_.running() > 0;
}

}  // namespace corvellum
