// The scenarios about connections: one IMEI on two at once, a half-close, a reset in the middle of
// a frame, a terminal that goes silent, and connections opened and closed as fast as a flapping
// modem does.
#include "apps/probe/scenarios_list.h"

#include <thread>

#include "apps/probe/scenario_steps.h"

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

} // namespace

Outcome RunSameImeiTwice(ScenarioContext &context)
{
    std::string why;
    auto first = OpenLoggedIn(context, why);
    if (!first)
        return CannotStart(why);
    auto second = context.Open(why);
    if (!second)
        return CannotStart(why);
    const Duration wait = context.Settings().replyTimeout;
    second->Send(LoginFrame(context.Settings().imei, context.Key()));
    const std::string secondSaw = Aftermath(*second, 0, wait);
    const std::size_t before = first->Replies().size();
    first->Send(HeartbeatFrame(context.Key()));
    return Observed("second connection's login: " + secondSaw
        + "; first connection's heartbeat after it: " + Aftermath(*first, before, wait));
}

Outcome RunHalfClose(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    const std::size_t before = link->Replies().size();
    link->Send(HeartbeatFrame(context.Key()));
    link->ShutdownSend();
    return Observed("a heartbeat, then our end of stream: "
        + Aftermath(*link, before, context.Settings().replyTimeout));
}

Outcome RunResetMidFrame(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    const Bytes heartbeat = HeartbeatFrame(context.Key());
    link->SendRaw(std::span(heartbeat).first(heartbeat.size() / 2));
    link->Reset();
    link.reset();
    // The terminal comes back at once, as one does after losing power.
    auto again = OpenLoggedIn(context, why);
    return Observed("half a heartbeat, then a reset; the same terminal again: "
        + (again ? std::string("login answered") : why));
}

Outcome RunIdle(ScenarioContext &context)
{
    std::string why;
    auto link = OpenLoggedIn(context, why);
    if (!link)
        return CannotStart(why);
    const Duration limit = context.Settings().idleLimit;
    if (const auto closed = link->AwaitClose(limit))
        return Observed(
            "a silent terminal: " + DescribeClose(*link) + " after " + FormatDuration(*closed));
    return Observed(
        "a silent terminal: still open after " + FormatDuration(limit) + " (--idle-limit)");
}

Outcome RunChurn(ScenarioContext &context)
{
    const auto &settings = context.Settings();
    const double seconds = std::chrono::duration<double>(settings.churnFor).count();
    const auto count = static_cast<std::size_t>(settings.churnPerSecond * seconds);
    const auto gap = session::Seconds(1.0 / settings.churnPerSecond);
    const auto start = Clock::now();
    // A server that stops accepting must not hold the run: connects end at this deadline.
    const auto deadline = start + settings.churnFor + settings.link.connectTimeout;
    std::size_t opened = 0, failed = 0;
    std::string firstFailure;
    for (std::size_t i = 0; i < count && Clock::now() < deadline; ++i) {
        std::this_thread::sleep_until(start + gap * static_cast<long>(i));
        std::string why;
        if (auto link = context.Open(why)) {
            ++opened;
        } else {
            ++failed;
            if (firstFailure.empty())
                firstFailure = why;
        }
    }
    std::string detail = std::to_string(opened) + " connections opened and closed in "
        + FormatDuration(Clock::now() - start);
    if (failed > 0)
        detail += ", " + std::to_string(failed) + " failed (" + firstFailure + ")";
    return Observed(detail);
}

} // namespace probe
