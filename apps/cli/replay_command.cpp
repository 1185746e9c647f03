// The replay's event loop: one connection, the capture's items sent at their times divided by
// --speed, replies read all the while and matched by the one rule in session/, then a last wait
// for the replies still owed.
#include "apps/cli/replay_command.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <nlohmann/json.hpp>

#include "apps/cli/event_format.h"
#include "apps/cli/replay_plan.h"
#include "apps/cli/run_plan.h"
#include "apps/invocation/command_line.h"
#include "apps/invocation/imei_text.h"
#include "apps/invocation/system_text.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"
#include "session/reply_matcher.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// A capture is read whole; one larger than this is not a desk's reproduction.
constexpr std::uintmax_t kMostCaptureBytes = std::uintmax_t {256} << 20;

// With one decimal, 5000 becomes 5000.0.
std::string Fixed(double value, int decimals)
{
    char text[48];
    (void)std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

class Replay
{
public:
    Replay(const CliOptions &o, const protocol::KeyText &key, std::ostream &out)
        : m_options(o), m_key(key), m_out(out), m_socket(m_io),
          m_matcher(session::Seconds(o.replyTimeout))
    { }

    // Connects, sends each item at its time, waits for outstanding replies, then prints the
    // summary and returns the exit status. The plan must hold at least one item, as the first
    // one's time is the zero point.
    int Run(const ReplayPlan &plan)
    {
        Emit("replay",
            "·  replaying " + std::to_string(plan.items.size()) + " item(s) sent to " + plan.server
                + " in the capture",
            {{"items", plan.items.size()}, {"captured_server", plan.server}});
        if (!Connect())
            return kExitUnreachable;
        StartRead();
        const auto start = Clock::now();
        const std::int64_t firstUs = plan.items.front().timeUs;
        for (const auto &item : plan.items) {
            // Offsets are counted from the first item, so a long gap before it costs nothing: an
            // item 3,000,000 µs later at speed 2 is due 1.5 s after the start. Measuring from
            // start rather than from the last send keeps small delays from adding up.
            const auto offset = std::chrono::duration<double, std::micro>(
                static_cast<double>(item.timeUs - firstUs) / m_options.speed);
            RunUntil(start + std::chrono::duration_cast<Clock::duration>(offset));
            // The wait above also handles reads, so the server may have closed the connection
            // meanwhile.
            if (m_closed)
                break;
            Send(item);
        }
        // The replies still owed, each up to its timeout (a second when there is none).
        const auto lastSent = Clock::now();
        while (!m_closed && m_matcher.Awaiting() > 0) {
            // With a deadline the wake-up is set one millisecond past it, so that Expire finds it
            // behind the clock. Without one the wait ends a second after the last send, however
            // many replies arrive in between.
            const auto next = m_matcher.NextDeadline();
            const auto until
                = next ? *next + std::chrono::milliseconds(1) : lastSent + std::chrono::seconds(1);
            // A deadline already behind us (a slow machine, or several falling due together) is
            // reported now, not left unanswered: Expire marks it and the loop moves on.
            if (Clock::now() < until) {
                m_io.restart();
                // Nothing ran and the time is not up, so the context has no work left and no reply
                // can come any more. Waiting on would only spin.
                if (m_io.run_one_until(until) == 0 && Clock::now() < until)
                    break;
            } else if (!next) {
                break;
            }
            Expire();
        }
        // Read before the summary because requests still open here, for instance after the server
        // closed, are not among the timeouts but count as failures too.
        const std::size_t unanswered = m_matcher.Awaiting();
        std::error_code ignored;
        // The context is not run again after this, so the pending read's handler stays silent and
        // no disconnected event follows from our own close.
        m_socket.close(ignored);
        // One timeout, one wrong check or one open request is enough, but it changes the exit
        // status only with --expect-replies.
        const bool failed = m_timeouts + m_wrongChecks + unanswered > 0;
        const int exit = m_options.expectReplies && failed ? kExitNoReply : kExitOk;
        Emit("summary",
            "summary: " + std::to_string(m_sent) + " sent, " + std::to_string(m_received)
                + " received (" + std::to_string(m_wrongChecks) + " wrong check), "
                + std::to_string(m_timeouts) + " reply timeout(s), " + std::to_string(unanswered)
                + " unanswered at the end, exit " + std::to_string(exit),
            {{"sent", m_sent}, {"received", m_received}, {"wrong_checks", m_wrongChecks},
                {"reply_timeouts", m_timeouts}, {"unanswered", unanswered}, {"exit_code", exit}});
        return exit;
    }

private:
    // Writes one event either as a JSON object, with time and event ahead of the fields, or as a
    // line for people. Both forms are passed in by the caller, which has to keep them in
    // agreement.
    void Emit(const char *event, const std::string &human, const nlohmann::ordered_json &fields)
    {
        const auto now = std::chrono::system_clock::now();
        if (m_options.json) {
            nlohmann::ordered_json line {{"time", IsoTimeText(now)}, {"event", event}};
            line.update(fields);
            // With the replace handler, text that is not valid UTF-8 gets replacement characters;
            // by default dump would throw and end the replay.
            m_out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        } else {
            m_out << ClockText(now) << "  " << human << '\n';
        }
        // Flushed after each event so that a reader on a pipe sees it as it happens.
        m_out.flush();
    }

    // Tries the resolved addresses in turn until one accepts or the time limit ends the attempt.
    // Failure is reported here, so Run only has to return its status.
    bool Connect()
    {
        std::error_code error;
        asio::ip::tcp::resolver resolver(m_io);
        const auto endpoints
            = resolver.resolve(m_options.host, std::to_string(*m_options.port), error);
        if (!error) {
            bool done = false;
            asio::async_connect(m_socket, endpoints,
                [&](const std::error_code &result, const asio::ip::tcp::endpoint &) {
                    error = result;
                    done = true;
                });
            // Returns early once the handler has run, since the context is then out of work; done
            // tells that case from the limit being reached.
            m_io.run_for(std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(m_options.connectTimeout)));
            if (!done) {
                std::error_code ignored;
                // Closing cancels the connect, but its handler still has to run before this
                // function returns, because it refers to the locals error and done. The run below
                // lets it finish.
                m_socket.close(ignored);
                m_io.restart();
                m_io.run();
                // Set after that run, as the cancelled handler has just written its own error into
                // the same variable.
                error = asio::error::timed_out;
            }
            // A context that ran out of work stays stopped until it is restarted, and the reads to
            // come would otherwise not run.
            m_io.restart();
        }
        if (error) {
            Emit("error",
                "!  cannot connect to " + m_options.host + ":" + std::to_string(*m_options.port)
                    + ": " + invocation::SystemErrorText(error),
                {{"kind", "connect"}, {"message", invocation::SystemErrorText(error)}});
            return false;
        }
        const auto peer = m_socket.remote_endpoint(error);
        Emit("connected",
            "+  connected to " + peer.address().to_string() + ":" + std::to_string(peer.port()),
            {{"peer", peer.address().to_string() + ":" + std::to_string(peer.port())}});
        return true;
    }

    // Handles reads and timeouts until the deadline. One that has already passed runs no handler,
    // so items with the same capture time go out back to back.
    void RunUntil(Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            m_io.restart();
            if (m_io.run_one_until(deadline) == 0)
                break;
            Expire();
        }
        Expire();
        // The loop also ends when the context has no work left; the sleep then makes up the rest
        // of the wait.
        if (Clock::now() < deadline)
            std::this_thread::sleep_until(deadline);
    }

    void Expire()
    {
        // Emptied first, so that the loop below counts only the requests that expired in this
        // call.
        m_expired.clear();
        m_matcher.Expire(Clock::now(), m_expired);
        for (const auto &owed : m_expired) {
            ++m_timeouts;
            Emit("reply_timeout",
                "!  no reply to " + protocol::MessageTypeName(owed.msgType) + " within "
                    + Fixed(m_options.replyTimeout * 1000, 1) + " ms",
                {{"type", protocol::MessageTypeName(owed.msgType)}, {"msg_type", owed.msgType}});
        }
    }

    // Writes the item in full before it returns. No handler runs meanwhile, so a quick reply is
    // looked at only after its request has been noted as owed.
    void Send(const ReplayItem &item)
    {
        std::error_code error;
        asio::write(m_socket, asio::buffer(item.bytes), error);
        // A failed write ends the replay through Closed; the item is neither counted as sent nor
        // owed a reply.
        if (error) {
            Closed(error);
            return;
        }
        ++m_sent;
        // The plain form, for items that are no frame or do not decode; a decoded frame replaces
        // it with the full set of fields.
        nlohmann::ordered_json fields {
            {"hex", HexCompact(item.bytes)}, {"length", item.bytes.size()}};
        std::string name = "未识别";
        if (item.frame) {
            // The clock is read after the write, so the round trip does not include the time spent
            // writing. A message for which RequestOf gives nothing is not waited for.
            if (auto request = session::ReplyMatcher::RequestOf(item.bytes, Clock::now()))
                m_matcher.Owe(*request);
            if (const auto decoded
                = protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), &m_key))
                fields = FrameJson(*decoded, item.bytes);
            name = protocol::MessageTypeName(fields.value("msg_type", 0));
        }
        Emit("sent",
            "→  " + name + "  " + std::to_string(item.bytes.size()) + " B  "
                + HexPreview(item.bytes),
            fields);
    }

    // Keeps one read under way at a time. The handler holds this, so the object must outlive every
    // run of the context.
    void StartRead()
    {
        m_socket.async_read_some(
            asio::buffer(m_buffer), [this](const std::error_code &error, std::size_t size) {
                // Bytes are taken before the error is looked at, and the next read starts only
                // afterwards because it reuses the same buffer.
                if (size > 0)
                    Take(size);
                if (error) {
                    Closed(error);
                    return;
                }
                StartRead();
            });
    }

    void Take(std::size_t size)
    {
        // One arrival time for the whole read: frames that came together are all measured to the
        // same moment.
        const auto at = Clock::now();
        m_items.clear();
        // The reader is a member, so what it holds of an unfinished frame carries over from one
        // read to the next.
        m_reader.Feed(m_buffer.data(), size, m_items);
        for (const auto &item : m_items) {
            const auto decoded = item.kind == protocol::StreamItem::Kind::Frame
                ? protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), &m_key)
                : std::nullopt;
            if (!decoded) {
                Emit("unrecognised",
                    "?  " + std::to_string(item.bytes.size()) + " B that are no frame",
                    {{"hex", HexCompact(item.bytes)}, {"length", item.bytes.size()}});
                continue;
            }
            ++m_received;
            // A frame with a wrong check still counts as received and still goes to Match below.
            m_wrongChecks += decoded->checkOk ? 0 : 1;
            auto fields = FrameJson(*decoded, item.bytes);
            std::string rtt;
            // Set to null first, so that the key is in every received event, also for a frame that
            // answers no request.
            fields["rtt_ms"] = nullptr;
            if (const auto answer = m_matcher.Match(decoded->header.msgType, decoded->body, at)) {
                fields["rtt_ms"] = Milliseconds(answer->roundTrip);
                rtt = "  " + Fixed(Milliseconds(answer->roundTrip), 1) + " ms";
            }
            Emit("received",
                "←  " + protocol::MessageTypeName(decoded->header.msgType) + "  "
                    + std::to_string(item.bytes.size()) + " B  "
                    + (decoded->checkOk ? "校验正确" : "校验错误") + rtt,
                fields);
        }
    }

    void Closed(const std::error_code &error)
    {
        // A failed write and the pending read can both report the same broken connection; only the
        // first gets an event.
        if (m_closed)
            return;
        m_closed = true;
        const std::string why = error == asio::error::eof ? "closed by the server"
                                                          : invocation::SystemErrorText(error);
        Emit("disconnected", "-  disconnected: " + why, {{"reason", why}});
    }

    // The options and the key are held by reference, so both must outlive this object; in
    // RunReplay they do.
    const CliOptions &m_options;
    const protocol::KeyText &m_key;
    std::ostream &m_out;
    // Declared before the socket, which is built from it and must be destroyed first.
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    std::array<std::uint8_t, 16384> m_buffer {};
    protocol::FrameReader m_reader;
    std::vector<protocol::StreamItem> m_items;
    session::ReplyMatcher m_matcher;
    std::vector<session::ReplyMatcher::Owed> m_expired;
    bool m_closed = false;
    std::size_t m_sent = 0, m_received = 0, m_wrongChecks = 0, m_timeouts = 0;
};

} // namespace

// Checks the key, the IMEI, the file and the plan in that order, all before any connection is
// made; each refusal goes to err and returns kExitBadInput.
int RunReplay(const CliOptions &o, std::ostream &out, std::ostream &err)
{
    const auto key = ChooseKey(o);
    // A replay cannot do without a key, as the frames are signed with it again, so having none is
    // refused here, unlike in decode.
    if (!key.error.empty() || !key.keyText) {
        err << "brelvane-cli: "
            << (key.error.empty()
                       ? "a key is needed: --key, --key-file or the BRELVANE_KEY variable"
                       : key.error)
            << "\n";
        return kExitBadInput;
    }
    std::optional<std::int64_t> imei;
    if (o.imei) {
        imei = invocation::ReadImei(*o.imei);
        if (!imei) {
            err << "brelvane-cli: " << invocation::ImeiRefusal("--imei") << "\n";
            return kExitBadInput;
        }
    }
    const auto path = invocation::PathFromUtf8(o.captureFile);
    std::error_code code;
    const auto size = std::filesystem::file_size(path, code);
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (code || size > kMostCaptureBytes || !in) {
        // The size is mentioned only when it could be read: on failure file_size returns the
        // largest value, and a missing file would otherwise be called too large.
        err << "brelvane-cli: replay: cannot read " << o.captureFile
            << (!code && size > kMostCaptureBytes ? ": larger than 256 MiB" : "") << "\n";
        return kExitBadInput;
    }
    // A named copy, because str() returns a temporary and the span below points into these bytes.
    const std::string bytes = content.str();
    const ReplayPlan plan = MakeReplayPlan(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()), *key.keyText,
        imei);
    if (!plan.error.empty()) {
        err << "brelvane-cli: replay: " << o.captureFile << ": " << plan.error << "\n";
        return kExitBadInput;
    }
    Replay replay(o, *key.keyText, out);
    return replay.Run(plan);
}

} // namespace cli
