// A report with something in every field, for the report tests.
#pragma once

#include <cstdint>
#include <vector>

#include "apps/load/report/load_report.h"

namespace loadtest {

// seed varies the counts; time is the first series second.
inline loadreport::Report SampleReport(std::uint64_t seed, std::int64_t time = 1'800'000'000)
{
    loadreport::Report r;
    r.targetTerminals = 100 + seed;
    r.connectedTerminals = 90 + seed;
    r.loggedInTerminals = 80 + seed;
    r.framesSent = 1000 * seed + 7;
    r.framesReceived = 1000 * seed + 5;
    r.framesDropped = seed * 3;
    r.bytesSent = 24'000 * seed + 3;
    r.bytesReceived = 24'000 * seed + 1;
    r.reconnects = seed;
    r.offline = {seed * 10, seed * 8, seed * 2};
    r.outages = seed * 5;
    r.errors = {seed, seed + 1, seed + 2, seed + 3, seed + 4};
    for (std::uint64_t i = 1; i <= 50 + seed; ++i) {
        r.connectMicros.Record(i * 37 * (seed + 1));
        r.rttMicros.Record(i * i * 11 + seed);
    }
    for (std::uint64_t i = 1; i <= seed; ++i)
        r.lateRttMicros.Record(5'000'000 + i * 1000);
    for (std::int64_t s = 0; s < 3; ++s) {
        loadreport::SeriesPoint p;
        p.time = time + s;
        p.sent = 10 * seed + static_cast<std::uint64_t>(s);
        p.received = 10 * seed;
        p.errors = seed % 2;
        p.rttMicros.Record(500 + seed * 100 + static_cast<std::uint64_t>(s), 3);
        r.series.push_back(p);
    }
    r.shard.count = 2;
    r.shard.indexes = {static_cast<std::uint32_t>(seed % 2)};
    r.shard.imeiRanges
        = {{static_cast<std::int64_t>(seed * 100), static_cast<std::int64_t>(seed * 100 + 99)}};
    return r;
}

// A storm that reset `affected` terminals, of which those in recoveredMicros logged in again
// after these times (below 128 µs each value has a bucket of its own).
inline loadreport::StormRecovery SampleStorm(
    std::uint64_t affected, const std::vector<std::uint64_t> &recoveredMicros)
{
    loadreport::StormRecovery s;
    s.atSeconds = 12.5;
    s.share = 0.5;
    s.affected = affected;
    s.refused = 3;
    s.connectTimeouts = 1;
    for (const std::uint64_t micros : recoveredMicros)
        s.recoveryMicros.Record(micros);
    return s;
}

} // namespace loadtest
