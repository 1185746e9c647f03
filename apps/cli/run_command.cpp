// The event loop of one run: the terminal, the duration timer and the signals that end it.
#include "apps/cli/run_command.h"

#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <csignal>
#include <functional>
#include <iostream>

#include "session/terminal.h"

namespace cli {

int RunVerdict(const RunTally &tally, bool expectReplies)
{
    if (tally.connections == 0)
        return kExitUnreachable;
    if (expectReplies
        && (tally.replyTimeouts != 0 || tally.wrongChecks != 0 || tally.droppedUnanswered != 0))
        return kExitNoReply;
    return kExitOk;
}

int RunTerminal(const CliOptions &options, RunPlan plan, std::ostream &out)
{
    asio::io_context io;
    RunOutput output(out, options.json);
    const auto terminal = session::Terminal::Create(io, std::move(plan.terminal), output);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    bool forced = false;
    std::function<void()> awaitSignal = [&] {
        signals.async_wait([&](std::error_code code, int) {
            if (code)
                return;
            if (!output.Tally().interrupted) {
                // The frame being written is finished first (for a short while at most): the
                // server never sees half a frame.
                output.MarkInterrupted();
                std::cerr << "brelvane-cli: stopping; Ctrl+C again stops at once\n" << std::flush;
                terminal->Stop(session::Terminal::StopMode::Now);
                return awaitSignal();
            }
            // A second signal: whatever is still under way is left as it is.
            forced = true;
            io.stop();
        });
    };
    awaitSignal();
    asio::steady_timer duration(io);
    if (options.duration) {
        duration.expires_after(session::Seconds(*options.duration));
        duration.async_wait([&](std::error_code code) {
            if (!code)
                terminal->Stop(session::Terminal::StopMode::AfterReplies);
        });
    }
    // A route played to its end is a run done, unless a duration says otherwise: a count is
    // only the most frames to send, and the route may end before it is reached.
    output.onPositionsDone = [&] {
        if (!options.duration)
            terminal->Stop(session::Terminal::StopMode::AfterReplies);
    };
    output.onStopped = [&] {
        signals.cancel();
        duration.cancel();
    };

    terminal->Start();
    io.run();
    const int verdict = forced ? kExitForced : RunVerdict(output.Tally(), options.expectReplies);
    output.PrintSummary(verdict);
    return verdict;
}

} // namespace cli
