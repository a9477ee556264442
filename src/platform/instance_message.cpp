/*
 * Frames single-instance messages and checks their validity. A message is an 8-byte header of kind
 * and length, each little-endian, followed by the path bytes. The decoder keeps unread bytes
 * between feed calls and turns any framing or validity error into a permanent failure.
 */
#include "platform/instance_message.h"

namespace corvellum {
namespace {

constexpr std::size_t kHeaderBytes = 8;

void PutU32(std::string& out, std::uint32_t value) {
    // Writes the low byte first, so 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint32_t GetU32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Casting through unsigned char keeps bytes of 0x80 and above from sign-extending. The
        // caller must supply at least four bytes.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

}  // namespace

bool IsValidInstanceMessage(const InstanceMessage& message) {
    // Kind 3 is valid only when its path is empty. A non-empty path makes it invalid.
    if (message.kind == COPYDATA_ACTIVATE) return message.path.empty();
    if (message.kind != COPYDATA_OPEN_FIRST && message.kind != COPYDATA_OPEN_MORE) return false;
    return !message.path.empty() && message.path.size() <= kMaxInstancePathBytes &&
           message.path.find('\0') == std::string::npos;
}

std::string EncodeInstanceMessage(const InstanceMessage& message) {
    std::string out;
    out.reserve(kHeaderBytes + message.path.size());
    PutU32(out, message.kind);
    PutU32(out, static_cast<std::uint32_t>(message.path.size()));
    out += message.path;
    return out;
}

bool InstanceMessageDecoder::feed(std::string_view bytes, std::vector<InstanceMessage>& out) {
    if (failed_) return false;
    buffer_.append(bytes);
    std::size_t offset = 0;
    // Complete messages are consumed by advancing offset, and the buffer is erased only once at
    // the end, so a feed never shifts the buffer once per message.
    while (buffer_.size() - offset >= kHeaderBytes) {
        const std::string_view rest = std::string_view(buffer_).substr(offset);
        InstanceMessage message;
        message.kind = GetU32(rest);
        const std::uint32_t length = GetU32(rest.substr(4));
        // Checked before waiting for the body, so a huge length is refused at once.
        if (length > kMaxInstancePathBytes) {
            // Clearing the buffer while failed_ stays set means every later feed returns false and
            // atBoundary reports false.
            failed_ = true;
            buffer_.clear();
            return false;
        }
        // The body is incomplete. Its header and partial body stay in the buffer for the next
        // feed.
        if (rest.size() - kHeaderBytes < length) break;
        message.path.assign(rest.substr(kHeaderBytes, length));
        if (!IsValidInstanceMessage(message)) {
            failed_ = true;
            buffer_.clear();
            return false;
        }
        out.push_back(std::move(message));
        offset += kHeaderBytes + length;
    }
    buffer_.erase(0, offset);
    return true;
}

}  // namespace corvellum
