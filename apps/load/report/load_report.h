// What a load run measured, as one value other tools can read: counts, errors, the connect and
// round-trip histograms, one entry a second, and which shard of the terminals it covered. Written
// and read as JSON with fixed keys; reading returns a refusal text instead of throwing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/load/report/log_histogram.h"

namespace loadreport {

struct ErrorCounts
{
    std::uint64_t refused = 0;
    std::uint64_t reset = 0;
    std::uint64_t connectTimeout = 0;
    std::uint64_t replyTimeout = 0;
    std::uint64_t badCheck = 0;

    std::uint64_t Total() const
    {
        return refused + reset + connectTimeout + replyTimeout + badCheck;
    }
    friend bool operator==(const ErrorCounts &, const ErrorCounts &) = default;
};

// One second of the run. time is the Unix second it covers, so shards started on different
// machines line up when merged.
struct SeriesPoint
{
    std::int64_t time = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t errors = 0;
    LogHistogram rttMicros;

    friend bool operator==(const SeriesPoint &, const SeriesPoint &) = default;
};

// The slices of the terminal range a report covers: one index for a shard's own report, several
// after a merge. imeiRanges are the first and last IMEI of each slice.
struct ShardInfo
{
    std::uint32_t count = 1;
    std::vector<std::uint32_t> indexes {0};
    std::vector<std::pair<std::int64_t, std::int64_t>> imeiRanges;

    friend bool operator==(const ShardInfo &, const ShardInfo &) = default;
};

// A reconnect storm: the connections of `affected` terminals were reset at once, atSeconds into
// the run, and each came back by its reconnect backoff. recoveryMicros holds, for each that logged
// in again, the time from the storm to its login's answer; refused and connectTimeouts are the
// failed attempts of affected terminals between the storm and their login.
struct StormRecovery
{
    double atSeconds = 0;
    double share = 1; // of the terminals, chosen evenly over the run's order
    std::uint64_t affected = 0; // connected at the storm, and reset
    std::uint64_t refused = 0;
    std::uint64_t connectTimeouts = 0;
    LogHistogram recoveryMicros;

    // The time from the storm until this fraction (0..1] of the affected terminals had logged in
    // again; none when fewer did before the run ended.
    std::optional<std::uint64_t> MicrosUntil(double fraction) const;
    friend bool operator==(const StormRecovery &, const StormRecovery &) = default;
};

// Positions made while terminals' links were down: buffered, uploaded after the next login, or
// dropped because a terminal's buffer was full.
struct OfflineCounts
{
    std::uint64_t buffered = 0;
    std::uint64_t uploaded = 0;
    std::uint64_t dropped = 0;

    friend bool operator==(const OfflineCounts &, const OfflineCounts &) = default;
};

struct Report
{
    std::uint64_t targetTerminals = 0;
    std::uint64_t connectedTerminals = 0; // connected when the run ended
    std::uint64_t loggedInTerminals = 0; // of those, the ones whose login was answered
    std::uint64_t framesSent = 0;
    std::uint64_t framesReceived = 0;
    // Frames not sent because too many waited behind a write the server did not take; none in a
    // report written before they were counted.
    std::uint64_t framesDropped = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t reconnects = 0;
    OfflineCounts offline; // none in a report written before they were counted
    std::uint64_t outages = 0; // links dropped by a fleet group's outage pattern
    ErrorCounts errors;
    LogHistogram connectMicros;
    LogHistogram rttMicros; // replies within the reply timeout
    // Replies to frames already counted as reply timeouts, by their true round trip. Empty when
    // read from a report written before they were kept.
    LogHistogram lateRttMicros;
    std::vector<SeriesPoint> series; // ascending time
    ShardInfo shard;
    std::optional<StormRecovery> storm; // a run with --storm-at

    friend bool operator==(const Report &, const Report &) = default;
};

// Pretty-printed JSON with the keys terminals, frames_sent, frames_dropped, frames_received,
// late_replies, bytes_sent, bytes_received, reconnects, outages, offline_positions, errors,
// connect_ms, rtt_ms, late_rtt_ms, series and shard, and storm when there was one.
std::string ReportToJson(const Report &report);

struct ReportResult
{
    Report report;
    std::string error; // empty on success; says which key was missing or malformed
};

// Reads what ReportToJson wrote; name is used in the error text.
ReportResult ReportFromJson(std::string_view text, std::string_view name);

} // namespace loadreport
