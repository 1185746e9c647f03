#include "apps/probe/probe_report.h"

#include <chrono>
#include <cstdio>
#include <iomanip>

#include <nlohmann/json.hpp>

#include "apps/invocation/xml_text.h"

namespace probe {

using invocation::EscapeXml;

namespace {

double Milliseconds(Duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// ISO 8601 in UTC with milliseconds, as the other tools' events carry.
std::string UtcNow()
{
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[40];
    (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
        unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
        int(time.minutes().count()), int(time.seconds().count()), int(time.subseconds().count()));
    return text;
}

const char *StartName(CanaryStart start)
{
    switch (start) {
    case CanaryStart::Answered:
        return "answered";
    case CanaryStart::Unreachable:
        return "unreachable";
    case CanaryStart::Unanswered:
        return "unanswered";
    }
    return "unanswered";
}

std::string SecondsText(double seconds)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

} // namespace

RunTotals CountVerdicts(const std::vector<ScenarioResult> &results, int exitCode)
{
    RunTotals totals;
    totals.exitCode = exitCode;
    for (const auto &result : results) {
        switch (result.outcome.verdict) {
        case Verdict::Pass:
            ++totals.pass;
            break;
        case Verdict::Fail:
            ++totals.fail;
            break;
        case Verdict::Observed:
            ++totals.observed;
            break;
        }
    }
    return totals;
}

void TableReporter::OnCanaryStart(CanaryStart start, const std::string &why)
{
    if (start == CanaryStart::Answered)
        m_out << "canary logged in and answered\n";
    else
        m_out << "canary: " << why << "\n";
}

void TableReporter::OnScenario(const ScenarioResult &result)
{
    if (!m_headed) {
        m_out << std::left << std::setw(21) << "scenario" << std::setw(9) << "verdict" << std::right
              << std::setw(8) << "time"
              << "  what happened\n";
        m_headed = true;
    }
    m_out << std::left << std::setw(21) << result.scenario->name << std::setw(9)
          << VerdictName(result.outcome.verdict) << std::right << std::setw(8)
          << FormatDuration(result.took) << "  " << result.outcome.detail << "\n";
    m_out.flush();
}

void TableReporter::OnNote(const std::string &note)
{
    m_out << note << "\n";
}

void TableReporter::Summary(const RunTotals &totals)
{
    m_out << "summary: " << totals.pass << " pass, " << totals.fail << " fail, " << totals.observed
          << " observed";
    if (totals.fuzzSilenced)
        m_out << "; fuzzing "
              << (*totals.fuzzSilenced ? "silenced the canary" : "found no silence");
    m_out << "; exit " << totals.exitCode << "\n";
}

void JsonReporter::OnCanaryStart(CanaryStart start, const std::string &why)
{
    nlohmann::json event {
        {"time", UtcNow()}, {"event", "canary_start"}, {"result", StartName(start)}};
    if (!why.empty())
        event["detail"] = why;
    m_out << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void JsonReporter::OnScenario(const ScenarioResult &result)
{
    nlohmann::json event {{"time", UtcNow()}, {"event", "scenario"},
        {"name", result.scenario->name}, {"purpose", result.scenario->purpose},
        {"verdict", VerdictName(result.outcome.verdict)}, {"time_ms", Milliseconds(result.took)},
        {"detail", result.outcome.detail}, {"canary_alive", result.canary.alive}};
    if (result.canary.alive)
        event["canary_rtt_ms"] = Milliseconds(result.canary.roundTrip);
    m_out << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    m_out.flush();
}

void JsonReporter::OnNote(const std::string &note)
{
    nlohmann::json event {{"time", UtcNow()}, {"event", "note"}, {"text", note}};
    m_out << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void JsonReporter::Summary(const RunTotals &totals)
{
    nlohmann::json event {{"time", UtcNow()}, {"event", "summary"}, {"pass", totals.pass},
        {"fail", totals.fail}, {"observed", totals.observed}, {"exit", totals.exitCode}};
    if (totals.fuzzSilenced)
        event["fuzz_silenced"] = *totals.fuzzSilenced;
    m_out << event.dump() << "\n";
}

std::string JunitXml(const std::vector<ScenarioResult> &results,
    const std::vector<ExtraCase> &extra, const std::string &target)
{
    std::size_t failures = 0;
    double total = 0;
    std::string cases;
    for (const auto &result : results) {
        const double seconds = std::chrono::duration<double>(result.took).count();
        total += seconds;
        const bool failed = result.outcome.verdict == Verdict::Fail;
        failures += failed ? 1 : 0;
        cases += "    <testcase classname=\"brelvane-probe\" name=\""
            + EscapeXml(result.scenario->name) + "\" time=\"" + SecondsText(seconds) + "\">\n";
        if (failed) {
            cases += "      <failure message=\"" + EscapeXml(result.outcome.detail) + "\">"
                + EscapeXml(std::string(result.scenario->purpose) + ": " + result.outcome.detail)
                + "</failure>\n";
        }
        cases += "      <system-out>"
            + EscapeXml(
                std::string(VerdictName(result.outcome.verdict)) + ": " + result.outcome.detail)
            + "</system-out>\n";
        cases += "    </testcase>\n";
    }
    for (const auto &c : extra) {
        total += c.seconds;
        failures += c.failed ? 1 : 0;
        cases += "    <testcase classname=\"brelvane-probe\" name=\"" + EscapeXml(c.name)
            + "\" time=\"" + SecondsText(c.seconds) + "\">\n";
        if (c.failed)
            cases += "      <failure message=\"" + EscapeXml(c.detail) + "\"/>\n";
        cases += "      <system-out>" + EscapeXml(c.detail) + "</system-out>\n    </testcase>\n";
    }
    const std::string tests = std::to_string(results.size() + extra.size());
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"brelvane-probe\" "
           "tests=\""
        + tests + "\" failures=\"" + std::to_string(failures) + "\" time=\"" + SecondsText(total)
        + "\">\n  <testsuite name=\"brelvane-probe " + EscapeXml(target) + "\" tests=\"" + tests
        + "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"0\" time=\""
        + SecondsText(total) + "\">\n" + cases + "  </testsuite>\n</testsuites>\n";
}

void WriteScenarioList(std::ostream &out)
{
    for (const auto &scenario : Scenarios())
        out << std::left << std::setw(21) << scenario.name << scenario.purpose << "\n";
}

} // namespace probe
