#include "apps/server/worker_counts.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace refserver {

namespace {

// Every count in one order, so the writer and the reader cannot disagree about which is which.
std::array<std::uint64_t CountsSnapshot::*, 15> Fields()
{
    return {&CountsSnapshot::connections, &CountsSnapshot::frames, &CountsSnapshot::wrongChecks,
        &CountsSnapshot::logins, &CountsSnapshot::framesBeforeLogin, &CountsSnapshot::replies,
        &CountsSnapshot::drops, &CountsSnapshot::unrecognisedBytes, &CountsSnapshot::bytesReceived,
        &CountsSnapshot::bytesSent, &CountsSnapshot::idleCloses, &CountsSnapshot::refusedLengths,
        &CountsSnapshot::readPauses, &CountsSnapshot::mostOwed, &CountsSnapshot::acceptPauses};
}

// Reads the next space-separated number of line into value; false when there is none.
template <typename T> bool NextNumber(std::string_view &line, T &value)
{
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    line.remove_prefix(start);
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc {})
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    return line.empty() || line.front() == ' ';
}

bool ReadLine(std::string_view &text, std::string_view &line)
{
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos)
        return false;
    line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    return true;
}

} // namespace

std::string EncodeWorkerCounts(const WorkerCounts &worker)
{
    std::string text = "counts";
    for (const auto field : Fields())
        text += " " + std::to_string(worker.counts.*field);
    text += "\n";
    for (const auto &[imei, logins] : worker.loginsByImei)
        text += "imei " + std::to_string(imei) + " " + std::to_string(logins) + "\n";
    return text + "end\n";
}

std::optional<WorkerCounts> DecodeWorkerCounts(std::string_view text)
{
    WorkerCounts worker;
    std::string_view line;
    if (!ReadLine(text, line) || !line.starts_with("counts "))
        return std::nullopt;
    line.remove_prefix(6);
    for (const auto field : Fields()) {
        if (!NextNumber(line, worker.counts.*field))
            return std::nullopt;
    }
    if (!line.empty())
        return std::nullopt;
    while (ReadLine(text, line)) {
        if (line == "end")
            return text.empty() ? std::optional(worker) : std::nullopt;
        if (!line.starts_with("imei "))
            return std::nullopt;
        line.remove_prefix(4);
        std::int64_t imei = 0;
        std::uint64_t logins = 0;
        if (!NextNumber(line, imei) || !NextNumber(line, logins) || !line.empty())
            return std::nullopt;
        worker.loginsByImei[imei] += logins;
    }
    return std::nullopt;
}

void AddWorkerCounts(WorkerCounts &sum, const WorkerCounts &worker)
{
    for (const auto field : Fields()) {
        if (field == &CountsSnapshot::mostOwed)
            sum.counts.*field = std::max(sum.counts.*field, worker.counts.*field);
        else
            sum.counts.*field += worker.counts.*field;
    }
    for (const auto &[imei, logins] : worker.loginsByImei)
        sum.loginsByImei[imei] += logins;
}

} // namespace refserver
