/*
 * Parses the command line and takes one of three paths: adding reports together, rendering one as
 * html, or playing a load run. Main binds the options to one RunOptions, lets the parser end the
 * program early, and passes a run on to RunCommand. That turns the options into a plan, refuses
 * bad input before anything connects, and then drives the run in this process or, except on
 * Windows, hands it to several shard processes when the plan needs them. Progress and messages go
 * to stderr, which leaves stdout to the report when no file is named.
 */
#include "apps/load/load_command.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#ifdef _WIN32
#include <io.h>
// The same two calls under the names each platform's C library gives them, so RunCommand can ask
// about stderr without a platform branch of its own.
#define BRELVANE_ISATTY _isatty
#define BRELVANE_FILENO _fileno
#else
#include <unistd.h>
#define BRELVANE_ISATTY isatty
#define BRELVANE_FILENO fileno
#endif

#include "apps/invocation/command_line.h"
#include "apps/invocation/exit_status.h"
#include "apps/invocation/key_sources.h"
#include "apps/invocation/output_files.h"
#include "apps/invocation/tool_command_line.h"
#include "apps/load/report/load_report.h"
#include "apps/load/report_commands.h"
#include "apps/load/run_plan.h"
#include "apps/load/runner/descriptor_limit.h"
#include "apps/load/runner/load_run.h"
#ifndef _WIN32
#include "apps/load/runner/shard_processes.h"
#include "apps/load/shard_command.h"
#endif
#include "apps/load/status_line.h"
#include "session/terminal_options.h"

namespace loadcmd {

namespace {

constexpr const char *kProgram = "brelvane-load";

// Returns the status as well as printing the message, so a caller can end with "return
// Refuse(...)". Use it only before the run starts, since its status promises that nothing was
// sent.
int Refuse(const std::string &message)
{
    std::cerr << kProgram << ": " << message << "\n";
    return invocation::kExitBadInput;
}

constexpr invocation::NumberRule kThreadsRule {true, 1, 1024, "", ""};
constexpr invocation::NumberRule kShareRule {false, 1e-6, 1, "", ""};
// Below the frames a terminal lets wait behind a write (1024): the upload goes in one batch.
constexpr invocation::NumberRule kOfflineBufferRule {true, 0, 1000, "", ""};
constexpr invocation::NumberRule kLinkRateRule {false, 1, 1e9, "", "a gigabyte a second"};

// The exit statuses listed here describe what RunCommand returns and in which cases, so a change
// to either needs the same change in the other.
const char *const kFooter = R"(Commands:
  merge REPORT.json... [--report OUT.json]
                        Adds the reports of shards into one (to stdout, or OUT.json): counts add,
                        histograms add bucket by bucket, and the percentiles are computed again
                        from the sums.
  html REPORT.json      Writes the report as one self-contained html page to stdout.

Shards:
  A run that needs more descriptors than one process may open (one per terminal, 64 for the
  program) starts as many shard processes of itself as it needs (--shard I/N each), shows one
  status line, passes Ctrl+C on to every shard and writes their reports merged as one.

Environment:
  BRELVANE_KEY          the key of every terminal, when neither --key nor --key-file is given
  JOB_COMPLETION_INDEX  the shard's index for --shard /N (Kubernetes sets it in an Indexed Job)

Exit status:
  0  the run ended (its duration, or Ctrl+C) and its report was written; merge or html wrote
     its output
  1  an output could not be written: stdout, or the file of --report; or a shard process the
     run started itself ended without its report (the report lacks its terminals)
  2  bad options or input, with a message naming the option; nothing was sent
  3  no terminal could connect at all
  130  a second Ctrl+C (or SIGTERM) ended the run at once, without waiting for the replies
     still owed; the summary and the report are still written
)";

// Plays one run from checked options to exit status. The arguments are the raw command line
// without the program name; they matter only when the run is split, because the shard processes
// are started from them.
int RunCommand(const RunOptions &options, const std::vector<std::string> &arguments)
{
    std::string message;
    std::uint64_t automaticShards = 0;
    // MakePlan reports through three channels: an empty result means refusal, with the reason in
    // message, and automaticShards tells whether this process should split the run. Its starting
    // value of 0 means no split, as does 1.
    const std::optional<loadrun::LoadPlan> plan = MakePlan(options, message, automaticShards);
    if (!plan)
        return Refuse(message);
    // Before anything connects: a report that cannot be written would lose the whole run.
    if (options.reportFile) {
        if (message = invocation::OutputPathRefusal(*options.reportFile); !message.empty())
            return Refuse("--report: " + message);
    }
#ifndef _WIN32
    // From here the sharded path replaces the rest of the function: this process builds no
    // LoadRun, and the exit status is whatever RunShardedCommand returns.
    if (automaticShards > 1) {
        ShardedRun sharded;
        // Both ends of a range belong to it, hence the 1 added: IMEIs 100 to 149 are 49 apart but
        // make 50 terminals. Summing over the ranges also covers a plan that has several.
        for (const auto &[first, last] : plan->shard.imeiRanges)
            sharded.terminals += static_cast<std::uint64_t>(last - first) + 1;
        sharded.shards = automaticShards;
        sharded.descriptorLimit = invocation::RaiseDescriptorLimit().soft;
        // The arguments are forwarded as typed instead of being rebuilt from the options, so an
        // option added in Main reaches this path without a change here.
        sharded.arguments = arguments;
        sharded.key = options.key.key;
        sharded.ramp = options.ramp;
        sharded.threads = plan->threads;
        sharded.reportFile = options.reportFile;
        return RunShardedCommand(sharded);
    }
#else
    (void)arguments;
#endif
    // The live status redraws a single line with a carriage return, which makes sense only on a
    // terminal. When stderr is redirected to a file or pipe, just the plain messages are written.
    const bool statusLine = BRELVANE_ISATTY(BRELVANE_FILENO(stderr)) != 0;
    loadrun::LoadRun run(*plan);
    // Set before Run, which blocks until the run is over. The leading newline moves off the status
    // line, whose text has no line end and would otherwise run into this message.
    run.onStopSignal = [&] {
        std::cerr << (statusLine ? "\n" : "") << kProgram
                  << ": stopping: awaiting the replies still owed; Ctrl+C again stops at once\n"
                  << std::flush;
    };
    // The callback captures by reference, which holds because Run returns before statusLine and
    // options go out of scope.
    const loadrun::RunResult result = run.Run([&](const loadrun::LiveStatus &status) {
        if (statusLine)
            std::cerr << "\r" << StatusLine(status) << std::flush;
#ifndef _WIN32
        // A shard process reports its progress on stdout, separately from the status line meant
        // for people. The flush matters because stdout is normally block-buffered when it is a
        // pipe, and the reader would otherwise see the lines late and in bursts.
        if (options.shardStatus)
            std::cout << loadrun::ShardStatusLine(status) << std::flush;
#endif
    });
    // Ends the status line that was being redrawn, so the summary starts on a line of its own.
    if (statusLine)
        std::cerr << "\n";
    std::cerr << kProgram << ": " << SummaryLine(result) << "\n";
    // The report is written before the outcome of the run is judged, so a forced stop or a run
    // without connections still leaves one. An empty file name selects stdout. A failed write
    // outranks the statuses below: a forced run whose report could not be written exits with
    // kExitWriteFailed.
    if (!WriteOutput(loadreport::ReportToJson(result.report), options.reportFile.value_or("")))
        return invocation::kExitWriteFailed;
    if (result.forced)
        return invocation::kExitForced;
    // Judged by the connect histogram and not by connectedTerminals, which counts only those still
    // connected at the end. If 100 terminals connected and the server later dropped them all, the
    // histogram holds entries and the status is kExitOk. A plan without terminals is not counted
    // as unreachable either.
    const bool noneConnected
        = !plan->terminals.empty() && result.report.connectMicros.TotalCount() == 0;
    return noneConnected ? invocation::kExitUnreachable : invocation::kExitOk;
}

} // namespace

// The order matters: the locale is set first, then every option and subcommand is registered, then
// the line is parsed, and only then are the bound variables read.
int Main(int argc, char **argv)
{
    // Keys are hashed in the locale's multibyte form, as the window hashes them; numbers (options,
    // the report's html and charts) are read and written the same whatever the locale. No other
    // thread exists yet, and a locale the system lacks leaves the C one.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    (void)std::setlocale(LC_ALL, "");
    (void)std::setlocale(LC_NUMERIC, "C");
    // NOLINTEND(concurrency-mt-unsafe)

    invocation::ToolCommandLine line(
        kProgram, "Plays many terminals against a server and reports throughput and latency.");
    CLI::App &app = line.App();
    app.footer(kFooter);
    app.require_subcommand(0, 1);
    // The parser keeps references to these fields and fills them during Parse, so the object has
    // to stay alive and in place until then. Fields whose option is not given keep their defaults
    // from RunOptions.
    RunOptions o;
    app.add_option("--host", o.host, "Server address or name")->capture_default_str();
    auto *port = line.AddNumber("--port", o.port, invocation::kPortRule, "Server port");
    line.AddNumber(
        "--terminals", o.terminals, invocation::kTerminalsRule, "How many terminals in all shards");
    app.add_option("--imei-start", o.imeiStart, "IMEI of the first terminal; the others count up");
    auto *key = app.add_option("--key", o.key.key,
        "Pre-shared key of every terminal (or --key-file, or the BRELVANE_KEY environment "
        "variable)");
    // Giving both --key and --key-file is a parse error, so neither has to be ranked above the
    // other.
    app.add_option("--key-file", o.key.keyFile, "File whose first line is the key")->excludes(key);
    app.add_option("--keys", o.keysFile, "File of imei,key lines: each terminal's own key");
    line.AddNumber(
        "--ramp", o.ramp, invocation::kRampRule, "Terminals started per second; 0: all at once");
    line.AddNumber(
        "--heartbeat", o.heartbeat, invocation::kSecondsRule, "Seconds between heartbeats");
    line.AddNumber(
        "--position-every", o.positionEvery, invocation::kSecondsRule, "Seconds between positions");
    app.add_option("--route", o.routeFile, "Route file (CSV, GPX or NMEA) the positions follow");
    line.AddNumber("--duration", o.duration, invocation::kSecondsRule,
        "Seconds to run; without it, until Ctrl+C");
    app.add_flag(
        "--reconnect", o.reconnect, "Reconnect and log in again when the server drops a terminal");
    line.AddNumber("--storm-at", o.stormAt, invocation::kSecondsRule,
        "Seconds into the run to reset every connection at once (a reconnect storm; implies "
        "--reconnect): the report gives the time until 50 %, 99 % and all are logged in again");
    line.AddNumber("--storm-share", o.stormShare, kShareRule,
        "Fraction of the terminals the storm resets (0 to 1, spread evenly; default 1)");
    line.AddNumber("--offline-buffer", o.offlineBuffer, kOfflineBufferRule,
        "Positions each terminal keeps while disconnected, uploaded in order with their own "
        "times after its next login (with --route and a reconnect); the oldest go first; 0: none");
    line.AddNumber("--link-rate", o.linkRate, kLinkRateRule,
        "Bytes a second each terminal's link carries, as a GPRS link would: its writes leave no "
        "faster");
    line.AddNumber("--link-delay", o.linkDelay, invocation::kDelayMillisecondsRule,
        "Milliseconds each write spends on the link before it reaches the socket");
    line.AddNumber("--link-jitter", o.linkJitter, invocation::kDelayMillisecondsRule,
        "Milliseconds the link delay moves by at random, either way (never below 0)");
    app.add_flag("--in-flight", o.inFlight,
        "Closed loop: each terminal sends its next heartbeat as soon as the last frame is "
        "answered or timed out (one frame in flight: a late reply sends nothing)");
    line.AddNumber("--reply-timeout", o.replyTimeout, invocation::kTimeoutSecondsRule,
        "Seconds a reply may take (0: no limit); a later reply counts as late");
    line.AddNumber("--connect-timeout", o.connectTimeout, invocation::kSecondsRule,
        "Seconds a connection may take");
    line.AddNumber(
        "--threads", o.threads, kThreadsRule, "Event-loop threads (default: one per core)");
    // The delimiter splits one argument at its commas, so "A,B" yields two entries. A FIRST-LAST
    // range stays a single entry of text at this point.
    app.add_option("--source-addresses", o.sourceAddresses,
           "Local addresses to connect from, in turn: A,B,... or ranges FIRST-LAST (each address "
           "holds as many terminals as the system has ephemeral ports)")
        ->delimiter(',');
    app.add_option("--shard", o.shard,
        "I/N: play the I-th of N slices (from 0); /N takes I from JOB_COMPLETION_INDEX");
    app.add_option("--fleet", o.fleetFile,
        "JSON file of groups, each with its own count, IMEI start, heartbeat, positions along a "
        "route, link and outages, instead of --terminals, --imei-start and those options");
    app.add_option("--report", o.reportFile, "Write the JSON report here instead of to stdout");
    // Given by the run to the shard processes it starts itself; not for the operator.
    app.add_flag("--shard-status", o.shardStatus)->group("");

    CLI::App *merge = line.AddSubcommand("merge", "Adds reports of shards into one.");
    std::vector<std::string> mergeInputs;
    // Belongs to the subcommand: a --report after the word merge lands here and not in
    // o.reportFile. It stays empty when the option is absent, which is how MergeCommand can tell
    // stdout from a file.
    std::optional<std::string> mergeOutput;
    merge->add_option("REPORT", mergeInputs, "Reports to add")->required();
    merge->add_option("--report", mergeOutput, "Write the merged report here instead of to stdout");

    CLI::App *html = line.AddSubcommand("html", "Writes a report as one self-contained html page.");
    std::string htmlInput;
    html->add_option("REPORT", htmlInput, "The report")->required();

    // A value means the program is finished, with that exit status; no value means the line was
    // accepted and the work can begin.
    if (const std::optional<int> status = line.Parse(argc, argv))
        return *status;
    if (merge->parsed())
        return MergeCommand(mergeInputs, mergeOutput);
    if (html->parsed())
        return HtmlCommand(htmlInput);
    // Checked by hand instead of being marked as required, because the parser would then also
    // demand a port for merge and html, which contact no server. The test is on whether the option
    // was given, not on the value of o.port.
    if (port->count() == 0)
        return Refuse("--port is required");
    return RunCommand(o, std::vector<std::string>(argv + 1, argv + argc));
}

} // namespace loadcmd
