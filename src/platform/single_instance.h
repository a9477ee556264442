// Start-up decision: become the running player, hand the command line to the one that runs, or
// start beside it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/instance_server.h"

namespace corvellum {

enum class InstanceRole {
    Primary,    // this process is the running player; server is set
    HandedOff,  // the running player took the command line: exit with 0
    Secondary,  // start as a player without the single-instance socket
};

struct InstanceStart {
    InstanceRole role = InstanceRole::Secondary;
    std::unique_ptr<InstanceServer> server;
};

// paths: the command-line paths in order. With another player running, they are handed over
// unless allowMultipleInstances is set and none of them exists; when the running player cannot
// be reached (still starting, already closing) this process starts beside it.
InstanceStart SettleSingleInstance(const std::vector<std::string>& paths,
                                   bool allowMultipleInstances,
                                   const std::filesystem::path& folder);

}  // namespace corvellum
