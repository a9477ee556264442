/*
 * Counts open boxes and queues work until the count returns to zero.
 */
#include "ui/logic/modal_gate.h"

#include <utility>

namespace corvellum {

std::vector<ModalGate::Work> ModalGate::leave() {
    // An unmatched leave cannot drive the depth below zero.
    if (depth_ > 0) --depth_;
    if (depth_ > 0) return {};
    return std::exchange(waiting_, {});
}

bool ModalGate::runOrDefer(Work work) {
    if (!work) return false;
    if (depth_ > 0) {
        waiting_.push_back(std::move(work));
        return false;
    }
    work();
    return true;
}

}  // namespace corvellum
