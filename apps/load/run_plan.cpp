/*
 * Turns the parsed options into the plan of a load run, or into a message that says why it cannot
 * run. The terminals are first described as compact runs of consecutive IMEIs, cut down to this
 * process's shard, and checked against ports and descriptors; only then is each one paired with
 * its key. Route, storm and link settings follow, with checks for options that depend on each
 * other. Planning also touches the process: it raises the descriptor limit, reads the environment
 * and prints warnings to stderr.
 */
#include "apps/load/run_plan.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>

#include "apps/invocation/command_line.h"
#include "apps/invocation/descriptor_limit.h"
#include "apps/invocation/imei_text.h"
#include "apps/invocation/keys_file.h"
#include "apps/load/runner/descriptor_limit.h"
#ifndef _WIN32
#include "apps/load/runner/shard_processes.h"
#endif
#include "apps/load/runner/fleet_file.h"
#include "apps/load/runner/shard_slice.h"
#include "apps/load/runner/source_addresses.h"
#include "route/route.h"

namespace loadcmd {

namespace {

// Consecutive IMEIs of one group, in the run's order.
struct TerminalRun
{
    std::int64_t firstImei = 0;
    std::uint64_t count = 0;
    std::uint32_t group = 0;
};

// The run's terminals in its order: the groups of --fleet (kept in the plan), or the one range of
// --terminals from --imei-start.
bool WholeRun(const RunOptions &o, loadrun::LoadPlan &plan, std::vector<TerminalRun> &whole,
    std::string &message)
{
    if (o.fleetFile) {
        // A group says what these say for its terminals: both at once would leave one unheeded.
        const std::pair<bool, const char *> perGroup[] = {{o.terminals.has_value(), "--terminals"},
            {!o.imeiStart.empty(), "--imei-start"}, {o.heartbeat.has_value(), "--heartbeat"},
            {o.positionEvery.has_value(), "--position-every"}, {o.routeFile.has_value(), "--route"},
            {o.linkRate.has_value(), "--link-rate"}, {o.linkDelay.has_value(), "--link-delay"},
            {o.linkJitter.has_value(), "--link-jitter"}};
        // The first option in the table that was given is the one named in the message.
        for (const auto &[given, name] : perGroup) {
            if (given) {
                message = std::string(name)
                    + " goes without --fleet: each group of the fleet "
                      "file gives its own";
                return false;
            }
        }
        loadrun::FleetResult fleet = loadrun::ReadFleetFile(*o.fleetFile);
        if (!fleet.error.empty()) {
            message = "--fleet: " + fleet.error;
            return false;
        }
        for (const std::string &warning : fleet.warnings)
            std::cerr << "brelvane-load: " << warning << "\n";
        // The group number is the position in fleet.groups, so the order must survive into
        // plan.groups. The loop has to run before the move below empties the source.
        for (std::size_t g = 0; g < fleet.groups.size(); ++g)
            whole.push_back(
                {fleet.groups[g].imeiStart, fleet.groups[g].count, static_cast<std::uint32_t>(g)});
        plan.groups = std::move(fleet.groups);
        return true;
    }
    if (!o.terminals || o.imeiStart.empty()) {
        message = !o.terminals ? "--terminals is required" : "--imei-start is required";
        return false;
    }
    const std::optional<std::int64_t> imeiStart = invocation::ReadImei(o.imeiStart);
    if (!imeiStart) {
        message = invocation::ImeiRefusal("--imei-start");
        return false;
    }
    // The last IMEI is the start plus count - 1. The room left above the start is compared instead
    // of that sum, which could itself overflow.
    const std::uint64_t lastAfterFirst = *o.terminals - 1;
    if (lastAfterFirst
        > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - *imeiStart)) {
        message = "--terminals: " + std::to_string(*o.terminals) + " terminals from --imei-start "
            + o.imeiStart + " go past the largest IMEI, "
            + std::to_string(std::numeric_limits<std::int64_t>::max());
        return false;
    }
    whole.push_back({*imeiStart, *o.terminals, 0});
    return true;
}

// The part of the runs a slice of the run's order holds (its firstImei is the first position).
std::vector<TerminalRun> SliceOfRuns(const std::vector<TerminalRun> &whole, loadrun::Slice slice)
{
    // Walks the runs while offset tracks where each begins in the run's order. With runs of 100
    // and 50 terminals and a slice of 40 from position 80, the first gives its last 20 (80 to 100)
    // and the second its first 20 (100 to 120).
    std::vector<TerminalRun> runs;
    const auto begin = static_cast<std::uint64_t>(slice.firstImei);
    const std::uint64_t end = begin + slice.terminals;
    std::uint64_t offset = 0;
    for (const TerminalRun &run : whole) {
        const std::uint64_t from = std::max(begin, offset);
        const std::uint64_t to = std::min(end, offset + run.count);
        // A run wholly outside the slice has from at or past to and adds nothing; testing before
        // the subtraction keeps to - from from wrapping.
        if (from < to)
            runs.push_back(
                {run.firstImei + static_cast<std::int64_t>(from - offset), to - from, run.group});
        offset += run.count;
    }
    return runs;
}

} // namespace

// The caller must have set o.port, and must initialise automaticShards, since on some paths it is
// read here without being written. When it comes back above 1, the plan holds no terminals and the
// caller is to split the run into that many processes. On a refusal the result is empty and
// message says why.
std::optional<loadrun::LoadPlan> MakePlan(
    const RunOptions &o, std::string &message, std::uint64_t &automaticShards)
{
    loadrun::LoadPlan plan;
    plan.host = o.host;
    plan.port = *o.port;
    std::vector<TerminalRun> whole;
    if (!WholeRun(o, plan, whole, message))
        return std::nullopt;
    std::uint64_t total = 0;
    for (const TerminalRun &run : whole)
        total += run.count;
    loadrun::Shard shard;
    if (o.shard) {
        // Plans are made before the run's threads start.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        const char *jobIndex = std::getenv("JOB_COMPLETION_INDEX");
        // Kubernetes sets this variable in the pods of an Indexed Job; it is null elsewhere, and
        // ParseShard is given it either way.
        const loadrun::ShardResult parsed = loadrun::ParseShard(*o.shard, jobIndex);
        if (!parsed.error.empty()) {
            message = parsed.error;
            return std::nullopt;
        }
        shard = parsed.shard;
    }
    // The shard's slice of the run's terminals, counted in the run's order.
    const loadrun::Slice slice = loadrun::SliceOf(0, total, shard);
    const std::vector<TerminalRun> runs = SliceOfRuns(whole, slice);
    loadrun::SourceAddressesResult sources = loadrun::ReadSourceAddresses(o.sourceAddresses);
    if (!sources.error.empty()) {
        message = sources.error;
        return std::nullopt;
    }
    // Ports run out before descriptors do: one local address holds one ephemeral range.
    message = loadrun::SourceAddressRefusal(
        slice.terminals, sources.addresses.size(), loadrun::EphemeralPorts());
    if (!message.empty())
        return std::nullopt;
    // Before anything is built for the terminals: a run far too big is refused at once, unless
    // shard processes of its own can hold it (a run split by hand keeps the split it was given).
    const invocation::DescriptorLimit limit = invocation::RaiseDescriptorLimit();
    message = loadrun::DescriptorRefusal(slice.terminals, limit);
#ifndef _WIN32
    if (!message.empty() && !o.shard) {
        // The refusal is dropped only if more than one process is the answer; otherwise the
        // message stays and ends the planning below.
        automaticShards = loadrun::ShardsNeeded(slice.terminals, limit.soft);
        if (automaticShards > 1)
            message.clear();
    }
#else
    automaticShards = 1; // Windows has no descriptor limit to split a run for
#endif
    if (!message.empty())
        return std::nullopt;
    plan.sourceAddresses = std::move(sources.addresses);
    plan.shard.count = shard.count;
    plan.shard.indexes = {shard.index};
    // Ranges are stored with their last IMEI included, hence the - 1: 100 terminals from 500 give
    // 500-599. SharedTerminals compares them on that basis when reports are merged.
    for (const TerminalRun &run : runs)
        plan.shard.imeiRanges.emplace_back(
            run.firstImei, run.firstImei + static_cast<std::int64_t>(run.count) - 1);

    // A copy, because the options are const and the key from the environment still has to be added
    // before the choice is made.
    invocation::KeyChoice keyChoice = o.key;
    keyChoice.environment = invocation::EnvironmentUtf8(invocation::kKeyEnvironmentVariable);
    const invocation::KeyTextChoice key = invocation::ChooseKeyText(keyChoice);
    if (!key.error.empty()) {
        message = key.error;
        return std::nullopt;
    }
    invocation::KeysFileResult keys;
    // After this block there is a common key, a keys file, or both. The loop below depends on it:
    // without a keys file there is a key text to use.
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
    // The shards a run starts itself plan their own terminals: the run that starts them keeps none.
    if (automaticShards <= 1)
        plan.terminals.reserve(slice.terminals);
    // Runs in full even when the terminals are not kept, so that a missing key is refused here,
    // before any shard process is started.
    for (const TerminalRun &run : runs) {
        for (std::uint64_t i = 0; i < run.count; ++i) {
            const std::int64_t imei = run.firstImei + static_cast<std::int64_t>(i);
            const auto listed = keys.keys.find(imei);
            // Reached only with a keys file, as otherwise a common key exists, so o.keysFile can
            // be dereferenced in the message.
            if (listed == keys.keys.end() && !key.keyText) {
                message = "--keys: IMEI " + std::to_string(imei) + " has no key in " + *o.keysFile
                    + " and no --key was given";
                return std::nullopt;
            }
            // A key listed for the IMEI wins over the common one, which serves the terminals the
            // file does not list.
            if (automaticShards <= 1)
                plan.terminals.push_back(
                    {imei, listed != keys.keys.end() ? listed->second : *key.keyText, run.group});
        }
    }

    // Compares presence, not values: both or neither may be given. The route block below can
    // therefore read positionEvery without a test of its own.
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
    plan.rampPerSecond = o.ramp;
    if (o.heartbeat)
        plan.heartbeatEvery = session::Seconds(*o.heartbeat);
    if (o.duration)
        plan.duration = session::Seconds(*o.duration);
    plan.reconnect = o.reconnect;
    if (o.stormShare && !o.stormAt) {
        message = "--storm-share needs --storm-at";
        return std::nullopt;
    }
    if (o.stormAt) {
        // Equal is refused too: with a duration of 60 a storm at 60 would fall on the end of the
        // run. Without a duration there is no end to compare with.
        if (o.duration && *o.stormAt >= *o.duration) {
            message = "--storm-at must be before the end of --duration";
            return std::nullopt;
        }
        // Without --storm-share the share is 1. Reconnecting is switched on whatever the option
        // says, as recovery is measured by terminals logging in again; this must stay after the
        // assignment of o.reconnect above, which would undo it.
        plan.storm = loadrun::StormPlan {session::Seconds(*o.stormAt), o.stormShare.value_or(1)};
        plan.reconnect = true;
    }
    plan.offlinePositions = o.offlineBuffer;
    if (o.linkJitter && !o.linkDelay) {
        message = "--link-jitter needs --link-delay";
        return std::nullopt;
    }
    plan.link.bytesPerSecond = o.linkRate;
    // A missing delay or jitter becomes zero milliseconds.
    plan.link.delay = std::chrono::milliseconds(static_cast<std::int64_t>(o.linkDelay.value_or(0)));
    plan.link.jitter
        = std::chrono::milliseconds(static_cast<std::int64_t>(o.linkJitter.value_or(0)));
    plan.keepOneInFlight = o.inFlight;
    plan.replyTimeout = session::Seconds(o.replyTimeout);
    plan.connectTimeout = session::Seconds(o.connectTimeout);
    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // planned.
    plan.threads = o.threads.value_or(std::max(1u, std::thread::hardware_concurrency()));
    plan.stopOnSignals = true;
    return plan;
}

} // namespace loadcmd
