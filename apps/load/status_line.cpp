#include "apps/load/status_line.h"

#include <cstdio>

#include "apps/load/report/log_histogram.h"

namespace loadcmd {

namespace {

std::string Ms(std::uint64_t micros)
{
    return loadreport::MillisecondsText(micros) + " ms";
}

std::string StormText(const loadreport::StormRecovery &s)
{
    auto until = [&](double fraction) {
        const std::optional<std::uint64_t> micros = s.MicrosUntil(fraction);
        return micros ? Ms(*micros) : std::string("not reached");
    };
    char at[32];
    (void)std::snprintf(at, sizeof at, "%g", s.atSeconds);
    return "; storm at " + std::string(at) + " s: " + std::to_string(s.affected) + " reset, "
        + std::to_string(s.recoveryMicros.TotalCount()) + " logged in again (50 % " + until(0.5)
        + ", 99 % " + until(0.99) + ", all " + until(1.0) + "), " + std::to_string(s.refused)
        + " refused and " + std::to_string(s.connectTimeouts) + " timed-out connects meanwhile";
}

} // namespace

std::string StatusLine(const loadrun::LiveStatus &s)
{
    char text[200];
    (void)std::snprintf(text, sizeof text,
        "connected %lld/%llu  logged in %lld  out %llu/s  in %llu/s  errors %llu  late %llu  rtt "
        "p50 %s  p99 %s   ",
        static_cast<long long>(s.connected), static_cast<unsigned long long>(s.target),
        static_cast<long long>(s.loggedIn), static_cast<unsigned long long>(s.sentPerSecond),
        static_cast<unsigned long long>(s.receivedPerSecond),
        static_cast<unsigned long long>(s.errors), static_cast<unsigned long long>(s.late),
        Ms(s.rttP50Micros).c_str(), Ms(s.rttP99Micros).c_str());
    return text;
}

std::string SummaryLine(const loadrun::RunResult &result)
{
    const loadreport::Report &r = result.report;
    const loadreport::ErrorCounts &e = r.errors;
    const loadreport::LogHistogram &lateness = result.totals.heartbeatLatenessMicros;
    const loadreport::LogHistogram &late = r.lateRttMicros;
    return std::to_string(r.connectedTerminals) + "/" + std::to_string(r.targetTerminals)
        + " connected at the end, " + std::to_string(r.loggedInTerminals) + " logged in, "
        + std::to_string(r.framesSent) + " frames sent (" + std::to_string(r.framesDropped)
        + " dropped), " + std::to_string(r.framesReceived) + " received ("
        + std::to_string(late.TotalCount()) + " late), " + std::to_string(r.reconnects)
        + " reconnects; errors: " + std::to_string(e.refused) + " refused, "
        + std::to_string(e.reset) + " reset, " + std::to_string(e.connectTimeout)
        + " connect timeouts, " + std::to_string(e.replyTimeout) + " reply timeouts, "
        + std::to_string(e.badCheck) + " bad checks; rtt p50 "
        + Ms(r.rttMicros.ValueAtQuantile(0.5)) + " p99 " + Ms(r.rttMicros.ValueAtQuantile(0.99))
        + " max " + Ms(r.rttMicros.Max())
        + (late.TotalCount() == 0
                ? std::string()
                : "; late rtt p50 " + Ms(late.ValueAtQuantile(0.5)) + " max " + Ms(late.Max()))
        + (lateness.TotalCount() == 0
                ? std::string()
                : "; heartbeat lateness p50 " + Ms(lateness.ValueAtQuantile(0.5)) + " p99 "
                    + Ms(lateness.ValueAtQuantile(0.99)) + " max " + Ms(lateness.Max()))
        + (r.outages == 0 ? std::string() : "; " + std::to_string(r.outages) + " outages played")
        + (r.offline.buffered == 0
                ? std::string()
                : "; positions buffered offline " + std::to_string(r.offline.buffered)
                    + ", uploaded " + std::to_string(r.offline.uploaded) + ", dropped "
                    + std::to_string(r.offline.dropped))
        + (r.storm ? StormText(*r.storm) : std::string());
}

} // namespace loadcmd
