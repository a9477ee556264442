// Framing of the single-instance messages: any path bytes survive any split of the stream, and
// a stream that breaks the rules is refused.
#include "platform/instance_message.h"

#include <gtest/gtest.h>

namespace corvellum {
namespace {

TEST(InstanceMessage, AnyPathBytesSurviveByteByByteDelivery) {
    std::string everyByte;
    // Bytes 1 to 255 are covered. NUL is left out because a path containing it is refused, as a
    // later case shows.
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::vector<InstanceMessage> sent = {
        {COPYDATA_OPEN_FIRST, "/music/with \"quotes\" and\nnewline.mp3"},
        {COPYDATA_OPEN_MORE, "/music/\xff\xfe not utf-8 \xc3(.ogg"},
        {COPYDATA_OPEN_MORE, "/" + everyByte},
        {COPYDATA_ACTIVATE, ""},
    };
    std::string stream;
    for (const auto& m : sent) stream += EncodeInstanceMessage(m);

    InstanceMessageDecoder decoder;
    std::vector<InstanceMessage> received;
    // Feeding one byte at a time splits every header and path across feed calls, so the decoder
    // must carry partial data from call to call.
    for (char c : stream) {
        ASSERT_TRUE(decoder.feed(std::string_view(&c, 1), received));
    }
    EXPECT_EQ(received, sent);
    // Once the last complete message is decoded, no bytes are left pending.
    EXPECT_TRUE(decoder.atBoundary());
}

TEST(InstanceMessage, PartialMessageIsNotABoundary) {
    const std::string bytes = EncodeInstanceMessage({COPYDATA_OPEN_FIRST, "/a.mp3"});
    InstanceMessageDecoder decoder;
    std::vector<InstanceMessage> received;
    // Everything but the last byte is fed, so the decoder holds an incomplete message and emits
    // nothing.
    ASSERT_TRUE(decoder.feed(std::string_view(bytes).substr(0, bytes.size() - 1), received));
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(decoder.atBoundary());
}

// Builds an 8-byte header by hand: kind, then length, each as four bytes with the least
// significant first. For example, Header(1, 0x0102) gives 01 00 00 00 02 01 00 00.
std::string Header(std::uint32_t kind, std::uint32_t length) {
    std::string out;
    for (std::uint32_t v : {kind, length}) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    }
    return out;
}

TEST(InstanceMessage, RefusesStreamsThatBreakTheRules) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"unknown kind 0", Header(0, 1) + "x"},
        {"unknown kind 4", Header(4, 1) + "x"},
        {"activation with a path", Header(3, 1) + "x"},
        {"open without a path", Header(1, 0)},
        {"NUL inside the path", Header(2, 3) + std::string("a\0b", 3)},
        // Refused from the header alone: no 4 GiB buffer is ever waited for.
        {"length beyond the limit", Header(1, 0xffffffffu)},
        {"length one past the limit", Header(1, kMaxInstancePathBytes + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstanceMessageDecoder decoder;
        std::vector<InstanceMessage> received;
        // feed returns false as soon as the stream breaks a rule, and it emits no message from
        // that stream.
        EXPECT_FALSE(decoder.feed(c.bytes, received));
        EXPECT_TRUE(received.empty());
        // Nothing more is accepted on a broken stream, even a valid message.
        EXPECT_FALSE(decoder.feed(EncodeInstanceMessage({COPYDATA_ACTIVATE, ""}), received));
        EXPECT_TRUE(received.empty());
    }
}

TEST(InstanceMessage, PathAtTheLimitIsAccepted) {
    // "/" plus the limit minus one is exactly kMaxInstancePathBytes bytes. This is the longest
    // path accepted, and one byte more is refused by the case above.
    const InstanceMessage big{COPYDATA_OPEN_FIRST,
                              "/" + std::string(kMaxInstancePathBytes - 1, 'a')};
    InstanceMessageDecoder decoder;
    std::vector<InstanceMessage> received;
    ASSERT_TRUE(decoder.feed(EncodeInstanceMessage(big), received));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], big);
}

}  // namespace
}  // namespace corvellum
