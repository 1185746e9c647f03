#include "apps/load/runner/load_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>

#include "apps/load/runner/load_observer.h"
#include "session/route_positions.h"
#include "session/terminal.h"

namespace loadrun {

namespace {

using Clock = std::chrono::steady_clock;

// How long the terminals get to finish their last replies and close; a server that stopped
// answering must not keep the report from being written.
constexpr auto kStopBound = std::chrono::seconds(15);

struct Worker
{
    asio::io_context io {1};
    LoadStats stats;
    std::unique_ptr<LoadObserver> observer;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
};

std::u16string ImeiText(std::int64_t imei)
{
    const std::string digits = std::to_string(imei);
    return {digits.begin(), digits.end()};
}

session::TerminalOptions OptionsFor(const LoadPlan &plan, std::size_t index)
{
    const PlannedTerminal &planned = plan.terminals[index];
    const FleetGroup *group = plan.groups.empty() ? nullptr : &plan.groups[planned.group];
    session::TerminalOptions o;
    o.id = index;
    o.host = plan.host;
    o.port = plan.port;
    if (!plan.sourceAddresses.empty())
        o.sourceAddress = plan.sourceAddresses[index % plan.sourceAddresses.size()];
    o.connectTimeout = plan.connectTimeout;
    o.imeiText = ImeiText(planned.imei);
    o.keyText = planned.keyText;
    o.heartbeatEvery = group ? group->heartbeatEvery : plan.heartbeatEvery;
    const auto positionEvery = group ? group->positionEvery : plan.positionEvery;
    const route::Route *route
        = group ? (group->route ? &*group->route : nullptr) : (plan.route ? &*plan.route : nullptr);
    if (positionEvery && route) {
        o.positionEvery = positionEvery;
        // Each terminal starts at its own point, so a fleet is spread along the route.
        route::PlaybackOptions playback;
        playback.loop = true;
        playback.startOffset = index % route->points.size();
        o.positions = std::make_unique<session::RoutePositions>(*route, playback);
    }
    o.replyTimeout = plan.replyTimeout;
    // A storm's or an outage's terminals must come back for the recovery to be measured.
    o.reconnect.enabled = plan.reconnect || plan.storm.has_value() || (group && group->outage);
    o.offlinePositions
        = group && group->offlinePositions ? *group->offlinePositions : plan.offlinePositions;
    o.link = group ? group->link : plan.link;
    return o;
}

// The terminals whose groups have outages, by when each next drops its link: terminal k of a
// group of n first drops k+1 n-ths of the period into the run, so the group takes its turns.
class OutageSchedule
{
public:
    OutageSchedule(const LoadPlan &plan, Clock::time_point start)
    {
        for (std::size_t i = 0; i < plan.terminals.size() && !plan.groups.empty(); ++i) {
            const FleetGroup &group = plan.groups[plan.terminals[i].group];
            if (!group.outage)
                continue;
            const auto k = static_cast<double>(plan.terminals[i].imei - group.imeiStart);
            const auto phase = std::chrono::duration_cast<session::Duration>(
                group.outage->every * ((k + 1) / static_cast<double>(group.count)));
            m_due.push({start + phase, i});
        }
    }

    // The next terminal due by now, moved on to its next turn; none when none is due.
    std::optional<std::size_t> Next(Clock::time_point now, const LoadPlan &plan)
    {
        if (m_due.empty() || m_due.top().first > now)
            return std::nullopt;
        const auto [at, index] = m_due.top();
        m_due.pop();
        m_due.push({at + plan.groups[plan.terminals[index].group].outage->every, index});
        return index;
    }

private:
    using Entry = std::pair<Clock::time_point, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> m_due;
};

} // namespace

RunResult LoadRun::Run(const std::function<void(const LiveStatus &)> &onSecond)
{
    const std::size_t n = m_plan.terminals.size();
    const unsigned threads = std::max(1u, m_plan.threads);
    RunGauges gauges;
    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned t = 0; t < threads; ++t) {
        auto worker = std::make_unique<Worker>();
        worker->observer
            = std::make_unique<LoadObserver>(worker->stats, gauges, n, m_plan.keepOneInFlight);
        worker->work.emplace(asio::make_work_guard(worker->io));
        workers.push_back(std::move(worker));
    }
    // Declared after the workers: terminals go before the io_contexts they live on. Each is made
    // when its turn in the ramp comes, by this thread (so the slots need no lock): a fleet still
    // ramping up holds only the terminals it has started.
    std::vector<std::shared_ptr<session::Terminal>> terminals(n);
    for (auto &worker : workers)
        worker->thread = std::thread([&io = worker->io] { io.run(); });

    asio::io_context control;
    asio::signal_set signals(control);
    // The first signal stops the run cleanly; a second one stops waiting for the terminals (a
    // server that stopped reading or answering could hold them up to the stop bound).
    bool forced = false;
    std::function<void()> awaitSignal = [&] {
        signals.async_wait([&](std::error_code code, int) {
            if (code)
                return;
            if (!m_stopRequested.exchange(true)) {
                if (onStopSignal)
                    onStopSignal();
                return awaitSignal();
            }
            forced = true;
        });
    };
    if (m_plan.stopOnSignals) {
        signals.add(SIGINT);
        signals.add(SIGTERM);
        awaitSignal();
    }

    RunResult result;
    loadreport::Report &report = result.report;
    const auto startUnix = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const Clock::time_point start = Clock::now();
    Clock::time_point nextSample = start + std::chrono::seconds(1);
    std::size_t started = 0;
    bool stormed = false;
    OutageSchedule outages(m_plan, start);
    std::uint64_t errorsSoFar = 0;
    std::uint64_t lateSoFar = 0;

    auto sample = [&] {
        loadreport::SeriesPoint point;
        point.time = startUnix + static_cast<std::int64_t>(report.series.size());
        for (auto &worker : workers) {
            SecondTotals second = worker->stats.TakeSecond();
            point.sent += second.sent;
            point.received += second.received;
            point.errors += second.errors;
            point.rttMicros.Add(second.rttMicros);
            lateSoFar += second.late;
        }
        errorsSoFar += point.errors;
        if (onSecond) {
            onSecond({n, gauges.connected.load(), point.sent, point.received, errorsSoFar,
                point.rttMicros.ValueAtQuantile(0.5), point.rttMicros.ValueAtQuantile(0.99),
                lateSoFar, gauges.loggedIn.load()});
        }
        report.series.push_back(std::move(point));
    };

    // The control loop: starts terminals at the ramp's pace, samples each second, and watches for
    // the end. Ten milliseconds is fine enough for any ramp a single machine can take.
    while (!m_stopRequested.load()) {
        const Clock::time_point now = Clock::now();
        if (m_plan.duration && now - start >= *m_plan.duration)
            break;
        std::size_t due = n;
        if (m_plan.rampPerSecond > 0) {
            const double elapsed = std::chrono::duration<double>(now - start).count();
            due = std::min<std::size_t>(
                n, static_cast<std::size_t>(elapsed * m_plan.rampPerSecond) + 1);
        }
        for (; started < due; ++started) {
            Worker &worker = *workers[started % threads];
            terminals[started] = session::Terminal::Create(
                worker.io, OptionsFor(m_plan, started), *worker.observer);
            terminals[started]->Start();
        }
        if (m_plan.storm && !stormed && now - start >= m_plan.storm->at) {
            stormed = true;
            // One task per thread resets its own terminals, so every connection of the share
            // goes at (nearly) the same moment, each by the thread that owns it. Terminals the
            // ramp has not reached yet have no connection to lose.
            for (unsigned t = 0; t < threads; ++t) {
                asio::post(workers[t]->io, [&, t, now, made = started] {
                    for (std::size_t i = t; i < made; i += threads) {
                        if (InStorm(i, m_plan.storm->share))
                            workers[t]->observer->Storm(*terminals[i], now);
                    }
                });
            }
        }
        while (const std::optional<std::size_t> i = outages.Next(now, m_plan)) {
            if (*i >= started)
                continue; // not connected yet: no link to drop
            Worker &worker = *workers[*i % threads];
            const session::Duration length
                = m_plan.groups[m_plan.terminals[*i].group].outage->length;
            asio::post(worker.io, [&worker, &terminal = *terminals[*i], length] {
                worker.observer->Outage(terminal, length);
            });
        }
        if (now >= nextSample) {
            sample();
            nextSample += std::chrono::seconds(1);
        }
        control.run_for(std::chrono::milliseconds(10));
    }

    // A clean end: nothing new is sent, replies still owed are awaited (each at most the reply
    // timeout), then every terminal closes and says so. Whether a terminal is connected at the
    // end is noted on its own thread as the stop reaches it, and a login answered while the stop
    // awaits its reply counts: a snapshot of the gauges here would miss the logins whose replies
    // were still on their way (most of them on a slow machine or a slow server).
    std::atomic<std::size_t> marked {0};
    for (std::size_t i = 0; i < started; ++i) {
        Worker &worker = *workers[i % threads];
        asio::post(worker.io, [&observer = *worker.observer, &marked, terminal = terminals[i]] {
            observer.MarkRunEnd(*terminal);
            marked.fetch_add(1, std::memory_order_release);
            terminal->Stop(session::Terminal::StopMode::AfterReplies);
        });
    }
    const Clock::time_point stopDeadline = Clock::now() + kStopBound;
    // Even a forced end lets the marks be made: they take no time, and without them the report
    // would say that nothing was connected.
    while (((gauges.stopped.load() < started && !forced)
               || marked.load(std::memory_order_acquire) < started)
        && Clock::now() < stopDeadline) {
        // With no signal to wait for, run_for would return at once.
        if (m_plan.stopOnSignals)
            control.run_for(std::chrono::milliseconds(5));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.forced = forced;
    for (auto &worker : workers) {
        worker->work.reset();
        worker->io.stop();
        worker->thread.join();
    }
    sample(); // the last, partial second, so the series adds up to the totals

    for (auto &worker : workers) {
        result.totals.Add(worker->stats.Totals());
        const LoadObserver::EndCounts atEnd = worker->observer->CountsAtEnd();
        report.connectedTerminals += atEnd.connected;
        report.loggedInTerminals += atEnd.loggedIn;
    }
    const StatsTotals &t = result.totals;
    report.targetTerminals = n;
    report.framesSent = t.framesSent;
    report.framesReceived = t.framesReceived;
    report.framesDropped = t.framesDropped;
    report.bytesSent = t.bytesSent;
    report.bytesReceived = t.bytesReceived;
    report.reconnects = t.reconnects;
    report.offline = t.offline;
    report.outages = t.outages;
    report.errors = t.errors;
    report.connectMicros = t.connectMicros;
    report.rttMicros = t.rttMicros;
    report.lateRttMicros = t.lateRttMicros;
    report.shard = m_plan.shard;
    if (m_plan.storm) {
        report.storm = t.storm;
        report.storm->atSeconds = std::chrono::duration<double>(m_plan.storm->at).count();
        report.storm->share = m_plan.storm->share;
    }
    terminals.clear();
    return result;
}

} // namespace loadrun
