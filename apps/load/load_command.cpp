#include "apps/load/load_command.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <io.h>
#define BRELVANE_ISATTY _isatty
#define BRELVANE_FILENO _fileno
#else
#include <unistd.h>
#define BRELVANE_ISATTY isatty
#define BRELVANE_FILENO fileno
#endif

#include "apps/invocation/command_line.h"
#include "apps/invocation/key_sources.h"
#include "apps/invocation/keys_file.h"
#include "apps/load/report/load_report.h"
#include "apps/load/report_commands.h"
#include "apps/load/runner/descriptor_limit.h"
#include "apps/load/runner/load_run.h"
#include "apps/load/runner/shard_slice.h"
#include "apps/load/status_line.h"
#include "session/terminal_options.h"

namespace loadcmd {

namespace {

struct RunOptions
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::uint64_t terminals = 0;
    std::int64_t imeiStart = 0;
    invocation::KeyChoice key;
    std::optional<std::string> keysFile;
    double ramp = 0;
    std::optional<double> heartbeat;
    std::optional<double> positionEvery;
    std::optional<std::string> routeFile;
    std::optional<double> duration;
    bool reconnect = false;
    bool inFlight = false;
    double replyTimeout = 5;
    double connectTimeout = 10;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> sourceAddresses;
    std::optional<std::string> shard;
    std::optional<std::string> reportFile;
};

int Refuse(const std::string &message)
{
    std::cerr << "brelvane-load: " << message << "\n";
    return 2;
}

// Every choice checked and made before anything connects; on a refusal, message says why.
std::optional<loadrun::LoadPlan> MakePlan(const RunOptions &o, std::string &message)
{
    loadrun::LoadPlan plan;
    plan.host = o.host;
    plan.port = o.port;
    if (o.imeiStart <= 0) {
        message = "--imei-start: an IMEI is a positive number";
        return std::nullopt;
    }
    loadrun::Shard shard;
    if (o.shard) {
        // Plans are made before the run's threads start.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        const char *jobIndex = std::getenv("JOB_COMPLETION_INDEX");
        const loadrun::ShardResult parsed = loadrun::ParseShard(*o.shard, jobIndex);
        if (!parsed.error.empty()) {
            message = parsed.error;
            return std::nullopt;
        }
        shard = parsed.shard;
    }
    const loadrun::Slice slice = loadrun::SliceOf(o.imeiStart, o.terminals, shard);
    // Before anything is built for the terminals: a run far too big is refused at once.
    message = loadrun::DescriptorRefusal(slice.terminals, invocation::RaiseDescriptorLimit());
    if (!message.empty())
        return std::nullopt;
    plan.shard.count = shard.count;
    plan.shard.indexes = {shard.index};
    if (slice.terminals > 0)
        plan.shard.imeiRanges
            = {{slice.firstImei, slice.firstImei + static_cast<std::int64_t>(slice.terminals) - 1}};

    invocation::KeyChoice keyChoice = o.key;
    keyChoice.environment = invocation::EnvironmentUtf8(invocation::kKeyEnvironmentVariable);
    const invocation::KeyTextChoice key = invocation::ChooseKeyText(keyChoice);
    if (!key.error.empty()) {
        message = key.error;
        return std::nullopt;
    }
    invocation::KeysFileResult keys;
    if (o.keysFile) {
        keys = invocation::ReadKeysFile(*o.keysFile);
        if (!keys.error.empty()) {
            message = "--keys: " + keys.error;
            return std::nullopt;
        }
    } else if (!key.keyText) {
        message = "a key is needed: --key, --key-file, the BRELVANE_KEY environment variable, or "
                  "--keys";
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < slice.terminals; ++i) {
        const std::int64_t imei = slice.firstImei + static_cast<std::int64_t>(i);
        const auto listed = keys.keys.find(imei);
        if (listed == keys.keys.end() && !key.keyText) {
            message = "--keys: IMEI " + std::to_string(imei) + " has no key in " + *o.keysFile
                + " and no --key was given";
            return std::nullopt;
        }
        plan.terminals.push_back({imei, listed != keys.keys.end() ? listed->second : *key.keyText});
    }

    if (o.positionEvery.has_value() != o.routeFile.has_value()) {
        message = "--position-every and --route go together";
        return std::nullopt;
    }
    if (o.routeFile) {
        route::RouteResult read = route::ReadRouteFile(*o.routeFile);
        if (!read.error.empty()) {
            message = read.error;
            return std::nullopt;
        }
        for (const std::string &warning : read.route.warnings)
            std::cerr << "brelvane-load: " << warning << "\n";
        plan.route = std::move(read.route);
        plan.positionEvery = session::Seconds(*o.positionEvery);
    }
    for (const std::string &text : o.sourceAddresses) {
        std::error_code code;
        plan.sourceAddresses.push_back(asio::ip::make_address_v4(text, code));
        if (code) {
            message = "--source-addresses: " + text + " is not an IPv4 address";
            return std::nullopt;
        }
    }
    plan.rampPerSecond = o.ramp;
    if (o.heartbeat)
        plan.heartbeatEvery = session::Seconds(*o.heartbeat);
    if (o.duration)
        plan.duration = session::Seconds(*o.duration);
    plan.reconnect = o.reconnect;
    plan.keepOneInFlight = o.inFlight;
    plan.replyTimeout = session::Seconds(o.replyTimeout);
    plan.connectTimeout = session::Seconds(o.connectTimeout);
    plan.threads = o.threads;
    plan.stopOnSignals = true;
    return plan;
}

int RunCommand(const RunOptions &options)
{
    std::string message;
    const std::optional<loadrun::LoadPlan> plan = MakePlan(options, message);
    if (!plan)
        return Refuse(message);
    const bool statusLine = BRELVANE_ISATTY(BRELVANE_FILENO(stderr)) != 0;
    loadrun::LoadRun run(*plan);
    const loadrun::RunResult result = run.Run([&](const loadrun::LiveStatus &status) {
        if (statusLine)
            std::cerr << "\r" << StatusLine(status) << std::flush;
    });
    if (statusLine)
        std::cerr << "\n";
    std::cerr << "brelvane-load: " << SummaryLine(result) << "\n";
    if (!WriteOutput(loadreport::ReportToJson(result.report), options.reportFile.value_or("")))
        return 2;
    const bool noneConnected
        = !plan->terminals.empty() && result.report.connectMicros.TotalCount() == 0;
    return noneConnected ? 3 : 0;
}

} // namespace

int Main(int argc, char **argv)
{
    // Keys are hashed in the locale's multibyte form, as the window hashes them; numbers (options,
    // the report's html and charts) are read and written the same whatever the locale. No other
    // thread exists yet, and a locale the system lacks leaves the C one.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    (void)std::setlocale(LC_ALL, "");
    (void)std::setlocale(LC_NUMERIC, "C");
    // NOLINTEND(concurrency-mt-unsafe)

    CLI::App app {"Plays many terminals against a server and reports throughput and latency."};
    app.require_subcommand(0, 1);
    RunOptions o;
    app.add_option("--host", o.host, "Server address or name")->capture_default_str();
    auto *port = app.add_option("--port", o.port, "Server port");
    auto *terminals
        = app.add_option("--terminals", o.terminals, "How many terminals in all shards");
    auto *imeiStart = app.add_option(
        "--imei-start", o.imeiStart, "IMEI of the first terminal; the others count up");
    auto *key = app.add_option("--key", o.key.key,
        "Pre-shared key of every terminal (or --key-file, or the BRELVANE_KEY environment "
        "variable)");
    app.add_option("--key-file", o.key.keyFile, "File whose first line is the key")->excludes(key);
    app.add_option("--keys", o.keysFile, "File of imei,key lines: each terminal's own key");
    app.add_option("--ramp", o.ramp, "Terminals started per second; 0: all at once")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--heartbeat", o.heartbeat, "Seconds between heartbeats")
        ->check(CLI::PositiveNumber);
    app.add_option("--position-every", o.positionEvery, "Seconds between positions")
        ->check(CLI::PositiveNumber);
    app.add_option("--route", o.routeFile, "Route file (CSV, GPX or NMEA) the positions follow");
    app.add_option("--duration", o.duration, "Seconds to run; without it, until Ctrl+C")
        ->check(CLI::PositiveNumber);
    app.add_flag(
        "--reconnect", o.reconnect, "Reconnect and log in again when the server drops a terminal");
    app.add_flag("--in-flight", o.inFlight,
        "Closed loop: each terminal sends its next heartbeat as soon as the last frame is "
        "answered");
    app.add_option("--reply-timeout", o.replyTimeout, "Seconds a reply may take")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--connect-timeout", o.connectTimeout, "Seconds a connection may take")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--threads", o.threads, "Event-loop threads")
        ->capture_default_str()
        ->check(CLI::Range(1u, 1024u));
    app.add_option(
           "--source-addresses", o.sourceAddresses, "Local addresses to connect from, in turn")
        ->delimiter(',');
    app.add_option("--shard", o.shard,
        "I/N: play the I-th of N slices (from 0); /N takes I from JOB_COMPLETION_INDEX");
    app.add_option("--report", o.reportFile, "Write the JSON report here instead of to stdout");

    CLI::App *merge = app.add_subcommand("merge", "Add reports of shards into one");
    std::vector<std::string> mergeInputs;
    std::optional<std::string> mergeOutput;
    merge->add_option("reports", mergeInputs, "Reports to add")->required();
    merge->add_option("--report", mergeOutput, "Write the merged report here instead of to stdout");

    CLI::App *html = app.add_subcommand("html", "Write a report as one self-contained html page");
    std::string htmlInput;
    html->add_option("report", htmlInput, "The report")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }
    if (merge->parsed())
        return MergeCommand(mergeInputs, mergeOutput);
    if (html->parsed())
        return HtmlCommand(htmlInput);
    for (const CLI::Option *required : {port, terminals, imeiStart}) {
        if (required->count() == 0)
            return Refuse(required->get_name() + " is required");
    }
    return RunCommand(o);
}

} // namespace loadcmd
