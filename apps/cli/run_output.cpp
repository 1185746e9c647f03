// Event lines: time, direction, type name, length, check verdict, round trip and the request it
// answers, as in "12:00:01.123  ←  0x81  24 B  校验正确  1.2 ms  answers 登录 #1 sent
// 12:00:01.122"; with --json one object per line.
#include "apps/cli/run_output.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "apps/cli/event_format.h"
#include "apps/invocation/system_text.h"
#include "platform/runtime/utf8_text.h"

namespace cli {

namespace {

const char *ErrorKindName(session::ErrorKind kind)
{
    switch (kind) {
    case session::ErrorKind::Resolve:
        return "resolve";
    case session::ErrorKind::Refused:
        return "refused";
    case session::ErrorKind::ConnectTimeout:
        return "connect_timeout";
    case session::ErrorKind::Connect:
        return "connect";
    case session::ErrorKind::Login:
        return "login";
    case session::ErrorKind::Position:
        return "position";
    }
    return "error";
}

std::string Fixed(double value, int decimals)
{
    char text[48];
    (void)std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double SecondsOf(session::Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

std::string Line(const std::string &mark, const std::string &rest)
{
    return mark + "  " + rest;
}

const char *MatchedByName(session::MatchedBy by)
{
    switch (by) {
    case session::MatchedBy::Check:
        return "check";
    case session::MatchedBy::Type:
        return "type";
    case session::MatchedBy::Oldest:
        return "oldest";
    }
    return "oldest";
}

// The wall time at which a frame sent at this steady time went out.
WallTime WallTimeOf(std::chrono::steady_clock::time_point sentAt)
{
    return std::chrono::system_clock::now()
        - std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::steady_clock::now() - sentAt);
}

nlohmann::ordered_json RoundTripsJson(const RunTally::RoundTrips &r)
{
    if (r.count == 0)
        return nullptr;
    const double avg = Milliseconds(r.sum) / static_cast<double>(r.count);
    return {{"min", Milliseconds(r.min)}, {"avg", avg}, {"max", Milliseconds(r.max)}};
}

std::string RoundTripsText(const RunTally::RoundTrips &r)
{
    const double avg = Milliseconds(r.sum) / static_cast<double>(r.count);
    return Fixed(Milliseconds(r.min), 1) + "/" + Fixed(avg, 1) + "/" + Fixed(Milliseconds(r.max), 1)
        + " ms";
}

} // namespace

void RunTally::RoundTrips::Add(session::Duration rtt)
{
    min = count == 0 ? rtt : std::min(min, rtt);
    max = std::max(max, rtt);
    sum += rtt;
    ++count;
}

void RunOutput::Emit(
    const char *event, const std::string &human, const nlohmann::ordered_json &fields)
{
    const auto now = std::chrono::system_clock::now();
    if (m_json) {
        nlohmann::ordered_json line {{"time", IsoTimeText(now)}, {"event", event}};
        line.update(fields);
        m_out << line.dump() << '\n';
    } else {
        m_out << ClockText(now) << "  " << human << '\n';
    }
    m_out.flush();
}

void RunOutput::OnConnected(session::Terminal &, const session::ConnectedEvent &event)
{
    ++m_tally.connections;
    const std::string peer
        = event.peer.address().to_string() + ":" + std::to_string(event.peer.port());
    const double ms = Milliseconds(event.connectTime);
    Emit("connected", Line("+", "connected to " + peer + " in " + Fixed(ms, 1) + " ms"),
        {{"peer", peer}, {"connect_ms", ms}, {"connection", event.connection}});
}

void RunOutput::OnSent(session::Terminal &, const session::SentEvent &event)
{
    ++m_tally.sent;
    const std::string name = protocol::MessageTypeName(event.msgType);
    nlohmann::ordered_json fields;
    if (const auto frame = protocol::DecodeFrame(event.bytes.data(), event.bytes.size(), nullptr))
        fields = FrameJson(*frame, event.bytes);
    else
        fields = {{"type", name}, {"msg_type", event.msgType}, {"length", event.bytes.size()},
            {"param", event.param}, {"hex", HexCompact(event.bytes)}};
    fields["seq"] = event.sequence;
    Emit("sent",
        Line("→",
            name + "  " + std::to_string(event.bytes.size()) + " B  " + HexPreview(event.bytes)
                + "  #" + std::to_string(event.sequence)),
        fields);
}

void RunOutput::OnReceived(session::Terminal &, const session::ReceivedEvent &event)
{
    ++m_tally.received;
    if (!event.frame.checkOk)
        ++m_tally.wrongChecks;
    auto fields = FrameJson(event.frame, event.bytes);
    std::string answerText;
    const bool late = event.answered && event.answered->late;
    if (const auto &answered = event.answered) {
        const auto rtt = answered->roundTrip;
        if (late) {
            ++m_tally.late;
            m_tally.lateRtt.Add(rtt);
        } else {
            m_tally.rtt.Add(rtt);
        }
        fields["rtt_ms"] = Milliseconds(rtt);
        const std::string name = protocol::MessageTypeName(answered->msgType);
        const WallTime sent = WallTimeOf(answered->sentAt);
        fields["answers"]
            = {{"seq", answered->sequence}, {"type", name}, {"msg_type", answered->msgType},
                {"sent", IsoTimeText(sent)}, {"matched_by", MatchedByName(answered->by)}};
        answerText = std::string("  ") + (late ? "late " : "") + Fixed(Milliseconds(rtt), 1)
            + " ms  answers " + name + " #" + std::to_string(answered->sequence) + " sent "
            + ClockText(sent);
    } else {
        fields["rtt_ms"] = nullptr;
        fields["answers"] = nullptr;
        answerText = "  answers nothing owed";
    }
    Emit(late ? "late" : "received",
        Line("←",
            protocol::MessageTypeName(event.frame.header.msgType) + "  "
                + std::to_string(event.bytes.size()) + " B  "
                + (event.frame.checkOk ? "校验正确" : "校验错误") + answerText),
        fields);
}

void RunOutput::OnUnrecognised(session::Terminal &, std::span<const std::uint8_t> bytes)
{
    ++m_tally.unrecognised;
    Emit("unrecognised",
        Line("?", "unrecognised  " + std::to_string(bytes.size()) + " B  " + HexPreview(bytes, 16)),
        {{"length", bytes.size()}, {"hex", HexCompact(bytes)}});
}

void RunOutput::OnReplyTimeout(session::Terminal &, const session::ReplyTimeoutEvent &event)
{
    ++m_tally.replyTimeouts;
    const std::string name = protocol::MessageTypeName(event.msgType);
    const double waited = Milliseconds(event.waited);
    Emit("reply_timeout",
        Line("!",
            "no reply to " + name + " #" + std::to_string(event.sequence) + " within "
                + Fixed(waited, 1) + " ms"),
        {{"type", name}, {"msg_type", event.msgType}, {"param", event.param},
            {"seq", event.sequence}, {"waited_ms", waited}});
}

void RunOutput::OnDropped(session::Terminal &, const session::DroppedEvent &event)
{
    ++m_tally.dropped;
    const std::string name = protocol::MessageTypeName(event.msgType);
    Emit("dropped",
        Line("!",
            "dropped " + name + ": " + std::to_string(event.queued)
                + " frame(s) already waiting to be written"),
        {{"type", name}, {"msg_type", event.msgType}, {"param", event.param},
            {"queued", event.queued}});
}

void RunOutput::OnDisconnected(session::Terminal &, const session::DisconnectedEvent &event)
{
    if (!event.byUs)
        m_tally.droppedUnanswered += event.unanswered;
    const std::string reason = event.byUs ? "closed by us"
        : event.writeTimedOut ? "a write did not complete in time (the server stopped reading)"
                              : invocation::SystemErrorText(event.reason);
    std::string human = "disconnected: " + reason;
    if (event.unanswered != 0)
        human += ", " + std::to_string(event.unanswered) + " frame(s) unanswered";
    nlohmann::ordered_json fields {{"reason", reason}, {"by_us", event.byUs},
        {"unanswered", event.unanswered}, {"reconnect_in_s", nullptr},
        {"write_timed_out", event.writeTimedOut}};
    if (event.reconnectIn) {
        human += ", reconnecting in " + Fixed(SecondsOf(*event.reconnectIn), 2) + " s";
        fields["reconnect_in_s"] = SecondsOf(*event.reconnectIn);
    }
    Emit("disconnected", Line("-", human), fields);
}

void RunOutput::OnError(session::Terminal &, const session::ErrorEvent &event)
{
    ++m_tally.errors;
    const std::string message = event.refusal.empty() ? invocation::SystemErrorText(event.code)
                                                      : platform::Utf16ToUtf8(event.refusal);
    std::string human = std::string("error (") + ErrorKindName(event.kind) + "): " + message;
    nlohmann::ordered_json fields {
        {"kind", ErrorKindName(event.kind)}, {"message", message}, {"retry_in_s", nullptr}};
    if (event.retryIn) {
        human += ", retrying in " + Fixed(SecondsOf(*event.retryIn), 2) + " s";
        fields["retry_in_s"] = SecondsOf(*event.retryIn);
    }
    Emit("error", Line("!", human), fields);
}

void RunOutput::OnPositionsDone(session::Terminal &)
{
    if (onPositionsDone)
        onPositionsDone();
}

void RunOutput::OnStopped(session::Terminal &)
{
    if (onStopped)
        onStopped();
}

void RunOutput::PrintSummary(int exitCode)
{
    const RunTally &t = m_tally;
    std::string human = "summary: " + std::to_string(t.sent) + " sent, "
        + std::to_string(t.received) + " received (" + std::to_string(t.wrongChecks)
        + " wrong check, " + std::to_string(t.late) + " late), " + std::to_string(t.replyTimeouts)
        + " reply timeout(s), " + std::to_string(t.connections) + " connection(s)";
    if (t.dropped != 0)
        human += ", " + std::to_string(t.dropped) + " dropped";
    if (t.rtt.count != 0)
        human += ", RTT min/avg/max " + RoundTripsText(t.rtt);
    if (t.lateRtt.count != 0)
        human += ", late RTT min/avg/max " + RoundTripsText(t.lateRtt);
    if (t.interrupted)
        human += ", interrupted";
    human += ", exit " + std::to_string(exitCode);
    Emit("summary", human,
        {{"connections", t.connections}, {"sent", t.sent}, {"received", t.received},
            {"wrong_checks", t.wrongChecks}, {"reply_timeouts", t.replyTimeouts},
            {"late_replies", t.late}, {"unanswered_at_drop", t.droppedUnanswered},
            {"unrecognised", t.unrecognised}, {"dropped", t.dropped}, {"errors", t.errors},
            {"rtt_ms", RoundTripsJson(t.rtt)}, {"late_rtt_ms", RoundTripsJson(t.lateRtt)},
            {"interrupted", t.interrupted}, {"exit_code", exitCode}});
}

} // namespace cli
