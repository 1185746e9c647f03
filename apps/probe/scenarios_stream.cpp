// The scenarios about how bytes arrive: the plain exchange, a slow link, a frame cut anywhere, and
// an hour's positions in one segment. Each is a must: a server that fails one loses terminals in
// the field.
#include "apps/probe/scenarios_list.h"

#include "apps/probe/scenario_steps.h"

namespace probe {

namespace {

constexpr std::uint32_t kPositionTime = 1'700'000'000;

Outcome Failed(std::string detail)
{
    return {Verdict::Fail, std::move(detail)};
}

} // namespace

Outcome RunBaseline(ScenarioContext &context)
{
    std::string why;
    auto link = context.Open(why);
    if (!link)
        return Failed(why);
    const Duration wait = context.Settings().replyTimeout;
    const auto &key = context.Key();
    if (auto failed = ExpectAnswer(*link, LoginFrame(context.Settings().imei, key), "login", wait))
        return Failed(*failed);
    if (auto failed = ExpectAnswer(*link, HeartbeatFrame(key), "heartbeat", wait))
        return Failed(*failed);
    if (auto failed = ExpectAnswer(
            *link, PositionFrame(116.397128, 39.916527, kPositionTime, key), "position", wait))
        return Failed(*failed);
    Duration slowest {};
    for (const auto &reply : link->Replies())
        slowest = std::max(slowest, reply.roundTrip);
    return {Verdict::Pass,
        "login, heartbeat and position answered with right checks, slowest "
            + FormatDuration(slowest)};
}

Outcome RunSlowLink(ScenarioContext &context)
{
    std::string why;
    auto link = context.Open(why);
    if (!link)
        return Failed(why);
    const Duration pace = context.Settings().byteDelay;
    const Bytes login = LoginFrame(context.Settings().imei, context.Key());
    if (!link->SendPaced(login, pace))
        return Failed(
            "login sent a byte every " + FormatDuration(pace) + ": " + DescribeClose(*link));
    if (!link->AwaitReplies(1, context.Settings().replyTimeout)) {
        return Failed("login sent a byte every " + FormatDuration(pace) + ": "
            + NoReply(*link, context.Settings().replyTimeout));
    }
    if (!link->Replies().front().frame.checkOk)
        return Failed("login sent a byte at a time: its reply has a wrong check");
    return {Verdict::Pass, "login sent a byte every " + FormatDuration(pace) + " answered"};
}

Outcome RunSplit(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return Failed(why);
    const Bytes heartbeat = HeartbeatFrame(context.Key());
    for (std::size_t offset = 1; offset < heartbeat.size(); ++offset) {
        const std::size_t before = link->Replies().size();
        const std::string where = "heartbeat split after byte " + std::to_string(offset);
        if (!link->SendSplit(heartbeat, offset, context.Settings().byteDelay))
            return Failed(where + ": " + DescribeClose(*link));
        if (!link->AwaitReplies(before + 1, context.Settings().replyTimeout))
            return Failed(where + ": " + NoReply(*link, context.Settings().replyTimeout));
        if (!link->Replies()[before].frame.checkOk)
            return Failed(where + ": its reply has a wrong check");
    }
    return {Verdict::Pass,
        "a heartbeat split at each of its " + std::to_string(heartbeat.size() - 1)
            + " offsets answered every time"};
}

Outcome RunBurst(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return Failed(why);
    const std::size_t count = context.Settings().burst;
    std::vector<Bytes> frames;
    frames.reserve(count);
    // A track, a point a second: every frame differs, so every reply can name its own frame.
    for (std::size_t i = 0; i < count; ++i) {
        frames.push_back(PositionFrame(116.3 + 0.0001 * static_cast<double>(i), 39.9,
            kPositionTime + static_cast<std::uint32_t>(i), context.Key()));
    }
    const std::size_t before = link->Replies().size();
    const std::size_t firstSequence = link->Sequences().size();
    if (!link->SendBurst(frames))
        return Failed(std::to_string(count) + " positions in one write: " + DescribeClose(*link));
    const auto start = Clock::now();
    link->AwaitReplies(before + count, context.Settings().replyTimeout);
    const auto took = Clock::now() - start;
    const std::size_t answered = link->Replies().size() - before;
    if (answered < count) {
        return Failed(std::to_string(answered) + " of " + std::to_string(count)
            + " positions answered, then "
            + (link->Closed()
                    ? DescribeClose(*link)
                    : "nothing within " + FormatDuration(context.Settings().replyTimeout)));
    }
    std::size_t wrongChecks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto &reply = link->Replies()[before + i];
        if (!reply.frame.checkOk)
            ++wrongChecks;
        const std::uint64_t expected = link->Sequences()[firstSequence + i];
        if (reply.answers && *reply.answers != expected) {
            const auto answered_ = *reply.answers - link->Sequences()[firstSequence] + 1;
            return Failed("out of order: reply " + std::to_string(i + 1) + " answers position "
                + std::to_string(answered_));
        }
    }
    if (wrongChecks > 0)
        return Failed(std::to_string(wrongChecks) + " of the replies have a wrong check");
    return {Verdict::Pass,
        std::to_string(count) + " positions in one segment answered in order within "
            + FormatDuration(took)};
}

} // namespace probe
