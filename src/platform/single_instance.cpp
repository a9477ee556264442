/*
 * Decides the start-up role from the outcome of InstanceServer::Acquire. Taking the server makes
 * this process primary, and a failure leaves it secondary. Otherwise the paths are turned into
 * messages and sent over the socket inside folder.
 */
#include "platform/single_instance.h"

#include "common/log.h"
#include "platform/instance_client.h"

namespace corvellum {

InstanceStart SettleSingleInstance(const std::vector<std::string>& paths,
                                   bool allowMultipleInstances,
                                   const std::filesystem::path& folder) {
    InstanceStart start;
    AcquireResult result = AcquireResult::Failed;
    start.server = InstanceServer::Acquire(folder, &result);
    if (result == AcquireResult::Acquired) {
        start.role = InstanceRole::Primary;
        return start;
    }
    if (result == AcquireResult::Failed) {
        LogWrite("INSTANCE", "Single-instance check unavailable; starting on our own");
        return start;
    }

    const std::vector<InstanceMessage> messages = HandOffMessages(paths);
    // A first message other than COPYDATA_ACTIVATE is read as paths being carried; front()
    // requires HandOffMessages to return at least one message.
    const bool hasPaths = messages.front().kind != COPYDATA_ACTIVATE;
    if (allowMultipleInstances && !hasPaths) return start;
    if (SendInstanceMessages(folder / kInstanceSocketName, messages)) {
        start.role = InstanceRole::HandedOff;
        return start;
    }
    LogWrite("INSTANCE", "The running player did not answer; starting beside it");
    return start;
}

}  // namespace corvellum
