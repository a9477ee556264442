// The messages one instance sends the running player, and their framing on the socket: a
// 4-byte kind and a 4-byte length (both little-endian), then the path bytes exactly as given,
// so spaces, quotes, newlines and bytes that are not UTF-8 arrive intact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

constexpr std::uint32_t COPYDATA_OPEN_FIRST = 1;  // first path of the sender's command line
constexpr std::uint32_t COPYDATA_OPEN_MORE = 2;   // every further path of the same command line
constexpr std::uint32_t COPYDATA_ACTIVATE = 3;    // no path: bring the running player to the front

// Longer paths cannot name a file; the limit keeps a bad peer from making us allocate at will.
constexpr std::size_t kMaxInstancePathBytes = 65536;

struct InstanceMessage {
    std::uint32_t kind = COPYDATA_ACTIVATE;
    std::string path;
    bool operator==(const InstanceMessage&) const = default;
};

// Kinds 1 and 2 carry a non-empty path without NUL bytes and within the limit; kind 3 none.
bool IsValidInstanceMessage(const InstanceMessage& message);

std::string EncodeInstanceMessage(const InstanceMessage& message);

// Reassembles messages from bytes as they arrive, in any split.
class InstanceMessageDecoder {
  public:
    // Appends every completed message to out. False once the stream breaks the framing or
    // carries an invalid message; nothing more is decoded after that.
    bool feed(std::string_view bytes, std::vector<InstanceMessage>& out);
    // True when no partial message is pending (a clean end of stream).
    bool atBoundary() const { return buffer_.empty() && !failed_; }

  private:
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace corvellum
