#include "apps/probe/scenario_steps.h"

#include <cstdio>
#include <limits>

namespace probe {

std::string FormatDuration(Duration duration)
{
    const double ms = std::chrono::duration<double, std::milli>(duration).count();
    char text[32];
    if (ms < 1)
        (void)std::snprintf(text, sizeof text, "%.2f ms", ms);
    else if (ms < 10)
        (void)std::snprintf(text, sizeof text, "%.1f ms", ms);
    else if (ms < 1000)
        (void)std::snprintf(text, sizeof text, "%.0f ms", ms);
    else
        (void)std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    return text;
}

const char *VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail";
    case Verdict::Observed:
        return "observed";
    }
    return "observed";
}

std::int64_t OtherImei(std::int64_t imei, std::int64_t k)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    return imei <= most - k ? imei + k : imei - k;
}

std::unique_ptr<Link> ScenarioContext::Open(std::string &why) const
{
    std::error_code error;
    auto link = Link::Open(m_settings.link, error);
    if (!link)
        why = "cannot connect: " + error.message();
    return link;
}

std::string NoReply(const Link &link, Duration wait)
{
    if (link.Closed())
        return "no reply, " + DescribeClose(link);
    return "no reply within " + FormatDuration(wait);
}

std::optional<std::string> ExpectAnswer(
    Link &link, const Bytes &frame, const char *what, Duration wait)
{
    const std::size_t before = link.Replies().size();
    if (!link.Send(frame))
        return std::string(what) + ": could not be sent, " + DescribeClose(link);
    if (!link.AwaitReplies(before + 1, wait))
        return std::string(what) + ": " + NoReply(link, wait);
    const auto &reply = link.Replies()[before];
    if (!reply.frame.checkOk) {
        return std::string(what) + ": reply "
            + protocol::MessageTypeName(reply.frame.header.msgType) + " has a wrong check";
    }
    return std::nullopt;
}

std::string Aftermath(Link &link, std::size_t repliesBefore, Duration wait)
{
    const auto start = Clock::now();
    link.AwaitReplies(repliesBefore + 1, wait);
    const auto took = Clock::now() - start;
    std::string text;
    if (link.Replies().size() > repliesBefore) {
        const auto &reply = link.Replies()[repliesBefore];
        text = "answered with " + protocol::MessageTypeName(reply.frame.header.msgType)
            + (reply.frame.checkOk ? " (check right)" : " (check wrong)");
        // A close right behind the answer is part of what happened.
        link.Poll();
        if (link.Closed())
            text += ", then " + DescribeClose(link);
        return text;
    }
    if (link.Closed())
        return "no reply, " + DescribeClose(link) + " after " + FormatDuration(took);
    return "no reply within " + FormatDuration(wait) + ", connection kept open";
}

std::unique_ptr<Link> OpenLoggedIn(ScenarioContext &context, std::int64_t imei, std::string &why)
{
    auto link = context.Open(why);
    if (!link)
        return nullptr;
    if (auto failed = ExpectAnswer(
            *link, LoginFrame(imei, context.Key()), "login", context.Settings().replyTimeout)) {
        why = *failed;
        return nullptr;
    }
    return link;
}

std::unique_ptr<Link> OpenLoggedIn(ScenarioContext &context, std::string &why)
{
    return OpenLoggedIn(context, context.Settings().imei, why);
}

} // namespace probe
