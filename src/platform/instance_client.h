// The handing-off side of the single-instance protocol.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/instance_message.h"

namespace corvellum {

// The messages a process started with these command-line paths sends the running player: every
// URL ("scheme://...") as it is, and every path that names an existing file-system object, made
// absolute (the receiver runs in another working folder), kind 1 for the first and 2 for the
// rest; with none, one kind 3 message.
std::vector<InstanceMessage> HandOffMessages(const std::vector<std::string>& paths);

// Sends the messages in order over one connection and waits up to timeoutMs for the running
// player to confirm it took them all. False when nobody listens, the player refused us, or no
// confirmation came.
bool SendInstanceMessages(const std::filesystem::path& socketPath,
                          const std::vector<InstanceMessage>& messages, int timeoutMs = 5000);

}  // namespace corvellum
