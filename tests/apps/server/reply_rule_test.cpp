// The reply rule: type | 0x80, the request's param, the request's check bytes as body, and a
// check made with the terminal's key, for every kind of request.
#include <gtest/gtest.h>

#include "apps/server/reply_rule.h"
#include "protocol/frame_decode.h"
#include "server_frames.h"

namespace {

using servertest::KeyOf;

TEST(ReplyRule, AnswersEveryRequestWithItsTypeParamAndCheck)
{
    const protocol::KeyText key = KeyOf(u"terminal key");
    const std::uint8_t custom[] = {1, 2, 3};
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> request;
        std::uint16_t replyType;
    };
    // The reply type is the request's with bit 0x80 set: 0x1234 becomes 0x12B4, as 0x34 | 0x80 is
    // 0xB4. A type that has the bit already, 0x81, stays the same, so setting it must be an OR and
    // not an addition.
    const Case cases[] = {
        {"login", servertest::Login(860000000000001, key), 0x81},
        {"heartbeat", servertest::Heartbeat(key), 0x83},
        {"other type and param", protocol::BuildFrame(0x1234, 0xCAFEBABE, custom, 3, key), 0x12B4},
        {"type already with the bit", protocol::BuildFrame(0x81, 7, nullptr, 0, key), 0x81},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Decoded without a key, since only the request's header and check bytes are used from
        // here on.
        const auto request = protocol::DecodeFrame(c.request.data(), c.request.size(), nullptr);
        ASSERT_TRUE(request);
        const std::vector<std::uint8_t> reply = refserver::MakeReply(*request, key);
        const auto decoded = protocol::DecodeFrame(reply.data(), reply.size(), &key);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->header.msgType, c.replyType);
        EXPECT_EQ(decoded->header.param, request->header.param);
        // The body repeats the request's check bytes, which is how a terminal can tell which of
        // its frames a reply belongs to.
        EXPECT_EQ(
            decoded->body, std::vector<std::uint8_t>(request->check.begin(), request->check.end()));
        EXPECT_TRUE(decoded->checkOk);
        EXPECT_TRUE(refserver::CheckMatches(c.request, key));
        // The second key guards against a CheckMatches that accepts whatever it is given.
        EXPECT_FALSE(refserver::CheckMatches(c.request, KeyOf(u"another key")));
    }
}

} // namespace
