#include "apps/load/shard_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <unistd.h>

#include "apps/invocation/exit_status.h"
#include "apps/load/report/report_merge.h"
#include "apps/load/report_commands.h"
#include "apps/load/runner/shard_processes.h"
#include "apps/load/status_line.h"
#include "platform/runtime/text_file.h"

namespace loadcmd {

namespace {

constexpr const char *kProgram = "brelvane-load";

std::string NumberText(double value)
{
    char text[40];
    (void)std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The program's own file, so every shard is this very build.
std::string OwnProgram()
{
    std::error_code code;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? "/proc/self/exe" : self.string();
}

std::optional<std::filesystem::path> MakeRunFolder()
{
    const char *tmp = std::getenv("TMPDIR"); // NOLINT(concurrency-mt-unsafe): one thread here
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelvane-load-shards-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return std::filesystem::path(pattern);
}

} // namespace

int RunShardedCommand(const ShardedRun &run)
{
    const std::optional<std::filesystem::path> folder = MakeRunFolder();
    if (!folder) {
        std::cerr << kProgram << ": cannot make a folder for the shards' reports\n";
        return invocation::kExitWriteFailed;
    }
    const std::vector<std::string> common = loadrun::ShardArguments(run.arguments);
    const unsigned threadsEach
        = static_cast<unsigned>(std::max<std::uint64_t>(1, run.threads / run.shards));
    std::vector<std::vector<std::string>> argvs;
    std::vector<std::string> errPaths, reportPaths;
    for (std::uint64_t i = 0; i < run.shards; ++i) {
        std::vector<std::string> argv = common;
        const std::string name = "shard-" + std::to_string(i);
        reportPaths.push_back((*folder / (name + ".json")).string());
        errPaths.push_back((*folder / (name + ".err")).string());
        argv.insert(argv.end(),
            {"--shard", std::to_string(i) + "/" + std::to_string(run.shards), "--report",
                reportPaths.back(), "--threads", std::to_string(threadsEach), "--shard-status"});
        if (run.ramp > 0)
            argv.insert(
                argv.end(), {"--ramp", NumberText(run.ramp / static_cast<double>(run.shards))});
        argvs.push_back(std::move(argv));
    }
    std::vector<std::string> environment;
    if (run.key)
        environment.push_back("BRELVANE_KEY=" + *run.key);

    std::cerr << kProgram << ": " << run.terminals << " terminals need more descriptors than the "
              << "limit of " << run.descriptorLimit << " lets one process open: " << run.shards
              << " shard processes\n";
    loadrun::ShardProcesses processes;
    std::string error;
    if (!processes.Start(OwnProgram(), argvs, errPaths, environment, error)) {
        std::cerr << kProgram << ": " << error << "\n";
        std::filesystem::remove_all(*folder);
        return invocation::kExitWriteFailed;
    }
    const bool statusLine = isatty(STDERR_FILENO) != 0;
    const std::vector<loadrun::ShardExit> exits
        = processes.Wait([&](const loadrun::LiveStatus &status) {
              if (statusLine)
                  std::cerr << "\r" << StatusLine(status) << std::flush;
          });
    if (statusLine)
        std::cerr << "\n";

    std::vector<loadreport::Report> reports;
    std::string missing;
    for (std::size_t i = 0; i < exits.size(); ++i) {
        const platform::TextFileResult file = platform::ReadTextFile(reportPaths[i]);
        loadreport::ReportResult read = file.error.empty()
            ? loadreport::ReportFromJson(file.content, reportPaths[i])
            : loadreport::ReportResult {{}, file.error};
        if (read.error.empty()) {
            reports.push_back(std::move(read.report));
            continue;
        }
        missing += (missing.empty() ? "" : ", ") + std::to_string(i);
        // What the shard said is the operator's only clue.
        const platform::TextFileResult said = platform::ReadTextFile(errPaths[i]);
        std::cerr << kProgram << ": shard " << i << "/" << run.shards << " ended "
                  << (exits[i].status >= 0 ? "with status " + std::to_string(exits[i].status)
                                           : "by signal " + std::to_string(exits[i].signal))
                  << " and no report" << (said.content.empty() ? "" : ":\n" + said.content);
    }
    std::filesystem::remove_all(*folder);

    loadrun::RunResult merged;
    merged.report = loadreport::MergeReports(reports);
    std::cerr << kProgram << ": " << SummaryLine(merged) << "\n";
    if (!WriteOutput(loadreport::ReportToJson(merged.report), run.reportFile.value_or("")))
        return invocation::kExitWriteFailed;
    if (!missing.empty()) {
        std::cerr << kProgram << ": the report lacks shard " << missing << "\n";
        return invocation::kExitWriteFailed;
    }
    const bool noneConnected = run.terminals > 0 && merged.report.connectMicros.TotalCount() == 0;
    return noneConnected ? invocation::kExitUnreachable : invocation::kExitOk;
}

} // namespace loadcmd
