// The scenarios about what a frame says: a wrong check, a type nobody defined, IMEI zero,
// coordinates at and past the ends of the earth, lengths that lie, bytes that are no frame, and
// frames out of the login's order. The protocol leaves the answer open, so each is observed; the
// canary after it says whether the server survived.
#include "apps/probe/scenarios_list.h"

#include "apps/probe/scenario_steps.h"
#include "protocol/frame.h"
#include "protocol/little_endian.h"
#include "protocol/terminal_messages.h"

namespace probe {

namespace {

Outcome Observed(std::string detail)
{
    return {Verdict::Observed, std::move(detail)};
}

Outcome CannotStart(std::string why)
{
    return {Verdict::Fail, std::move(why)};
}

// Logs in, sends frame, and says what the server did.
Outcome AfterLogin(ScenarioContext &context, const Bytes &frame)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    const std::size_t before = link->Replies().size();
    link->SendRaw(frame);
    return Observed(Aftermath(*link, before, context.Settings().replyTimeout));
}

// A header claiming `claimed` body bytes, and `follow` bytes of that body.
Bytes LyingHeader(std::uint32_t claimed, std::size_t follow)
{
    Bytes bytes(protocol::kFrameHeaderSize + follow, 0x55);
    protocol::StoreLittleEndian(&bytes[0], protocol::FRAME_MAGIC);
    protocol::StoreLittleEndian(&bytes[2], protocol::MSG_POSITION);
    protocol::StoreLittleEndian(&bytes[4], claimed);
    protocol::StoreLittleEndian<std::uint32_t>(&bytes[8], 0);
    protocol::StoreLittleEndian<std::uint32_t>(&bytes[12], 0);
    return bytes;
}

} // namespace

Outcome RunWrongCheck(ScenarioContext &context)
{
    Bytes heartbeat = HeartbeatFrame(context.Key());
    heartbeat.back() ^= 0xFF;
    return AfterLogin(context, heartbeat);
}

Outcome RunUnknownType(ScenarioContext &context)
{
    const Bytes body(8, 0x00);
    return AfterLogin(
        context, protocol::BuildFrame(0x7E, 0, body.data(), body.size(), context.Key()));
}

Outcome RunZeroImei(ScenarioContext &context)
{
    std::string why;
    auto link = context.Open(why);
    if (!link)
        return CannotStart(why);
    link->SendRaw(LoginFrame(0, context.Key()));
    return Observed("login with IMEI 0: " + Aftermath(*link, 0, context.Settings().replyTimeout));
}

Outcome RunExtremeCoordinates(ScenarioContext &context)
{
    struct Case
    {
        const char *name;
        std::uint32_t longitude, latitude;
    };
    const Case cases[] = {
        {"180,90", protocol::ScaleCoordinate(180), protocol::ScaleCoordinate(90)},
        {"-180,-90", protocol::ScaleCoordinate(-180), protocol::ScaleCoordinate(-90)},
        {"0x80000000", protocol::kOutOfRangeCoordinate, protocol::kOutOfRangeCoordinate},
    };
    std::string detail;
    for (const auto &c : cases) {
        Outcome one = AfterLogin(
            context, PositionFrame(c.longitude, c.latitude, 1'700'000'000, context.Key()));
        if (one.verdict == Verdict::Fail)
            return one;
        detail += (detail.empty() ? "" : "; ") + std::string(c.name) + ": " + one.detail;
    }
    return Observed(detail);
}

Outcome RunLength1000(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    link->SendRaw(LyingHeader(1000, 20));
    const Duration limit = context.Settings().idleLimit;
    if (const auto closed = link->AwaitClose(limit))
        return Observed("a header claiming 1000 bytes, 20 sent: " + DescribeClose(*link) + " after "
            + FormatDuration(*closed));
    return Observed("a header claiming 1000 bytes, 20 sent: still open after "
        + FormatDuration(limit) + " (--idle-limit)");
}

Outcome RunLengthHuge(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    link->SendRaw(LyingHeader(0xFFFFFFFF, 64));
    // Does it find the next frame behind the lie?
    const std::size_t before = link->Replies().size();
    link->Send(HeartbeatFrame(context.Key()));
    return Observed("a header claiming 0xFFFFFFFF bytes, then a heartbeat: "
        + Aftermath(*link, before, context.Settings().replyTimeout));
}

Outcome RunJunkBeforeFrame(ScenarioContext &context)
{
    std::string why;
    auto link = context.Open(why);
    if (!link)
        return CannotStart(why);
    // Bytes a modem or a confused firmware puts on the line, one of them the magic's first half.
    const Bytes junk {'A', 'T', '\r', '\n', 0x00, 0xFF, 0xF9, 0x00, 0x9F, 0x13, 0x37};
    link->SendRaw(junk);
    link->Send(LoginFrame(context.Settings().imei, context.Key()));
    return Observed(
        "11 junk bytes, then a login: " + Aftermath(*link, 0, context.Settings().replyTimeout));
}

Outcome RunFrameBeforeLogin(ScenarioContext &context)
{
    std::string why;
    auto link = context.Open(why);
    if (!link)
        return CannotStart(why);
    link->Send(HeartbeatFrame(context.Key()));
    return Observed(
        "a heartbeat before any login: " + Aftermath(*link, 0, context.Settings().replyTimeout));
}

Outcome RunSecondLogin(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    const std::int64_t other = OtherImei(context.Settings().imei, 2);
    link->Send(LoginFrame(other, context.Key()));
    return Observed("a login as " + std::to_string(other)
        + " on the same connection: " + Aftermath(*link, 1, context.Settings().replyTimeout));
}

} // namespace probe
