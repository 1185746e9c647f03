// What one worker process of brelvane-server --workers hands its parent when it stops, and how the
// parent adds the workers' counts into the one line the operator reads. The text form is lines of
// numbers, so a pipe carries it and a test reads it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "apps/server/server_counts.h"

namespace refserver {

struct WorkerCounts
{
    CountsSnapshot counts;
    std::map<std::int64_t, std::uint64_t> loginsByImei;
};

// "counts N N ...\n", one "imei IMEI LOGINS\n" line per terminal, "end\n".
std::string EncodeWorkerCounts(const WorkerCounts &worker);
// The counts of a whole text as EncodeWorkerCounts wrote it; none when it is cut short or broken
// (a worker that died part-way).
std::optional<WorkerCounts> DecodeWorkerCounts(std::string_view text);

// Adds one worker's counts into sum: counts add, the most replies owed at once is the larger of the
// two, and a terminal that logged in at two workers is one terminal with the logins of both.
void AddWorkerCounts(WorkerCounts &sum, const WorkerCounts &worker);

} // namespace refserver
