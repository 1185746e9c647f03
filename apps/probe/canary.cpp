#include "apps/probe/canary.h"

#include "apps/probe/scenario.h"
#include "apps/probe/scenario_steps.h"

namespace probe {

namespace {

// The canary asks only whether it is served: any frame back counts. Whether replies are signed
// right is the scenarios' question, and a canary that failed on it would hide every other finding.
std::optional<std::string> Answered(Link &link, const Bytes &frame, Duration wait)
{
    const std::size_t before = link.Replies().size();
    if (!link.Send(frame))
        return "could not be sent, " + DescribeClose(link);
    if (!link.AwaitReplies(before + 1, wait))
        return NoReply(link, wait);
    return std::nullopt;
}

} // namespace

bool Canary::LogIn(std::string &why)
{
    m_link.reset();
    std::error_code error;
    auto link = Link::Open(m_settings.link, error);
    if (!link) {
        why = "cannot connect: " + error.message();
        return false;
    }
    if (auto failed = Answered(*link, LoginFrame(m_settings.canaryImei, m_settings.link.key),
            m_settings.replyTimeout)) {
        why = "login: " + *failed;
        return false;
    }
    m_link = std::move(link);
    return true;
}

CanaryStart Canary::Start(std::string &why)
{
    std::error_code error;
    auto link = Link::Open(m_settings.link, error);
    if (!link) {
        why = "cannot connect to " + m_settings.link.host + ":"
            + std::to_string(m_settings.link.port) + ": " + error.message();
        return CanaryStart::Unreachable;
    }
    if (auto failed = Answered(*link, LoginFrame(m_settings.canaryImei, m_settings.link.key),
            m_settings.replyTimeout)) {
        why = "the canary's login: " + *failed;
        return CanaryStart::Unanswered;
    }
    m_link = std::move(link);
    return CanaryStart::Answered;
}

CanaryCheck Canary::Check()
{
    CanaryCheck check;
    if (m_link)
        m_link->Poll();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_link || m_link->Closed()) {
            check.reconnected = true;
            if (!LogIn(check.detail))
                return check;
        }
        auto failed
            = Answered(*m_link, HeartbeatFrame(m_settings.link.key), m_settings.replyTimeout);
        if (!failed) {
            check.alive = true;
            check.roundTrip = m_link->Replies().back().roundTrip;
            return check;
        }
        // Closed just as the heartbeat went, by an idle timeout racing it: once more, afresh.
        // Silence on an open connection is the finding itself.
        check.detail = "heartbeat: " + *failed;
        if (!m_link->Closed() || check.reconnected)
            return check;
    }
    return check;
}

} // namespace probe
