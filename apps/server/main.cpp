// brelvane-server: the reference server for trying the terminal tools and for benchmarks. Listens
// (127.0.0.1 unless told otherwise), answers each frame by the documented reply rule, and prints
// what it counted when it is stopped with Ctrl+C or SIGTERM.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "apps/invocation/command_line.h"
#include "apps/invocation/descriptor_limit.h"
#include "apps/invocation/exit_status.h"
#include "apps/invocation/key_sources.h"
#include "apps/invocation/keys_file.h"
#include "apps/invocation/output_files.h"
#include "apps/invocation/tool_command_line.h"
#include "apps/server/reference_server.h"
#include "apps/server/worker_counts.h"
#ifndef _WIN32
#include "apps/server/server_workers.h"
#endif
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"

namespace {

constexpr const char *kProgram = "brelvane-server";
// The port taken, an address it cannot bind, threads or signals it cannot set up.
constexpr int kExitCannotStart = 1;

constexpr invocation::NumberRule kThreadsRule {true, 1, 256, "", ""};
constexpr invocation::NumberRule kIdleRule {false, 0.001, 86400, "seconds", "a day", "never"};
constexpr invocation::NumberRule kMaxBodyRule {true,
    static_cast<double>(protocol::kPositionFieldsSize),
    static_cast<double>(protocol::kMaxTrustedBodyLength), "", ""};
constexpr invocation::NumberRule kMaxOwedRule {true, 1, 1000000, "", "a million"};
constexpr invocation::NumberRule kWorkersRule {true, 1, 256, "", "", "automatic"};
// Descriptors a worker keeps for itself (event loops, signals, its pipe), not for connections.
[[maybe_unused]] constexpr std::uint64_t kReservedDescriptors = 64;

const char *const kFooter = R"(Environment:
  BRELVANE_KEY  the key, when neither --key nor --key-file is given; with no key at all the
                empty key is used (as the window does for an empty key box), and said on stderr

Exit status:
  0  stopped by Ctrl+C or SIGTERM, after printing what it counted
  1  it could not start (the port taken, an address it cannot bind), stdout could not be
     written, or a worker of --workers ended without handing over its counts (the line printed
     lacks them)
  2  bad options or input, with a message naming the option
)";

} // namespace

// Asio reports a failed setup (signals, threads) by throwing: the operator gets its message and
// exit status 1, not an abort.
int main(int argc, char **argv)
try {
    // Keys are hashed in the locale's multibyte form, as the window hashes them. No other thread
    // exists yet, and a locale the system lacks leaves the C one.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    (void)std::setlocale(LC_ALL, "");

    invocation::ToolCommandLine line(kProgram,
        "Reference server for Brelvane's terminal tools: answers every frame with type | 0x80, the "
        "same param and the request's four check bytes as body.");
    CLI::App &app = line.App();
    app.footer(kFooter);
    refserver::ServerConfig config;
    invocation::KeyChoice keyChoice;
    std::optional<std::string> keysFile;
    unsigned delayMs = 0;
    bool noReply = false;
    double idleSeconds = std::chrono::duration<double>(config.idleTimeout).count();
    app.add_option("--bind", config.bindAddress, "Local address to listen on")
        ->capture_default_str();
    line.AddNumber("--port", config.port, invocation::kListenPortRule,
            "Port to listen on; 0 takes a free one")
        ->required()
        ->default_str("");
    line.AddNumber("--threads", config.threads, kThreadsRule, "Threads, one event loop each");
    auto *key = app.add_option("--key", keyChoice.key,
        "Pre-shared key (or --key-file, or the BRELVANE_KEY environment variable); without any, "
        "the empty key");
    app.add_option("--key-file", keyChoice.keyFile, "File whose first line is the key")
        ->excludes(key);
    app.add_option("--keys", keysFile, "File of imei,key lines: each terminal's own key");
    line.AddNumber("--idle-timeout", idleSeconds, kIdleRule,
        "Close a connection that sends nothing and takes no reply for SECONDS; 0: never");
    line.AddNumber("--max-body", config.maxBodyLength, kMaxBodyRule,
        "Skip a header that claims a longer body than N bytes, as unrecognised bytes");
    line.AddNumber("--max-owed", config.maxOwedReplies, kMaxOwedRule,
        "Stop reading from a connection while it owes N replies not yet taken");
    line.AddNumber("--delay-ms", delayMs, invocation::kDelayMillisecondsRule,
        "Answer each frame this many milliseconds late");
    app.add_flag("--no-reply", noReply, "Answer nothing");
    line.AddNumber("--drop-after", config.dropAfterFrames, invocation::kDropAfterRule,
        "Close each connection after this many frames (its last one answered); 0: never");
    unsigned workers = 1;
    std::optional<std::uint64_t> connections;
    auto *workersOption = line.AddNumber("--workers", workers, kWorkersRule,
        "Processes listening on the one port (SO_REUSEPORT), their counts added; 0: as many as "
        "--connections needs under the descriptor limit, at least one per core");
    line.AddNumber("--connections", connections, invocation::kTerminalsRule,
            "How many connections the workers of --workers 0 should hold in all")
        ->needs(workersOption);
    invocation::Utf8Arguments arguments(argc, argv);
    if (const std::optional<int> status = line.Parse(arguments.Count(), arguments.Values()))
        return *status;

    keyChoice.environment = invocation::EnvironmentUtf8(invocation::kKeyEnvironmentVariable);
    const invocation::KeyTextChoice keyText = invocation::ChooseKeyText(keyChoice);
    if (!keyText.error.empty())
        return line.Refuse(keyText.error);
    if (keysFile) {
        invocation::KeysFileResult keys = invocation::ReadKeysFile(*keysFile);
        if (!keys.error.empty())
            return line.Refuse("--keys: " + keys.error);
        config.keysByImei = std::move(keys.keys);
    }
    if (keyText.keyText) {
        config.defaultKeyText = *keyText.keyText;
    } else {
        // As the window does with an empty key box; said, so a forgotten key is not a silent
        // run of wrong checks.
        std::cerr << kProgram << ": no --key, --key-file or BRELVANE_KEY: "
                  << (keysFile ? "terminals not listed in --keys are" : "frames are")
                  << " checked and answered with the empty key\n";
    }
    config.replyDelay = std::chrono::milliseconds(delayMs);
    config.idleTimeout
        = std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(idleSeconds));
    config.reply = !noReply;

    if (connections && workers != 0)
        return line.Refuse("--connections: only --workers 0 takes it");

    const invocation::DescriptorLimit descriptors = invocation::RaiseDescriptorLimit();
#ifdef _WIN32
    if (workers != 1)
        return line.Refuse("--workers: more than one needs SO_REUSEPORT, which Windows lacks");
#else
    if (workers == 0) {
        const std::uint64_t each = descriptors.known && descriptors.soft > kReservedDescriptors
            ? descriptors.soft - kReservedDescriptors
            : 1;
        workers = refserver::AutomaticWorkers(
            connections.value_or(0), each, std::thread::hardware_concurrency());
    }
    // Forked before any thread exists; one worker is the server itself.
    std::unique_ptr<refserver::WorkerProcesses> pool;
#endif
    std::string error;
    std::unique_ptr<refserver::ReferenceServer> server;
    std::uint16_t port = 0;
#ifndef _WIN32
    if (workers > 1) {
        std::cout.flush();
        pool = refserver::WorkerProcesses::Start(config, workers, error);
        if (pool)
            port = pool->Port();
    } else
#endif
    {
        server = refserver::ReferenceServer::Listen(config, error);
        if (server)
            port = server->Port();
    }
    if (!error.empty()) {
        std::cerr << kProgram << ": " << error << "\n";
        return kExitCannotStart;
    }
    // Ctrl+C is taken over before the first line: whoever reads the port from it may stop the
    // server at once, and that must end in the summary, not in the signal's default death.
    asio::io_context signals;
    asio::signal_set stopSignals(signals, SIGINT, SIGTERM);

    // The first line names the port, so a script that asked for port 0 can read it; a server
    // whose port nobody can read is stopped at once.
    std::cout << "listening on " << config.bindAddress << ":" << port << "\n";
    if (workers > 1)
        std::cout << workers << " workers on the port, each with the descriptor limit below\n";
    // Each connection holds a descriptor: the limit is about how many terminals can connect.
    if (descriptors.known) {
        std::cout << "descriptor limit " << descriptors.soft;
        if (descriptors.soft > descriptors.softAtStart)
            std::cout << " (raised from " << descriptors.softAtStart << ")";
        else if (descriptors.soft == descriptors.hard)
            std::cout << " (the hard limit)";
        else
            std::cout << " (the hard limit " << descriptors.hard << " refused)";
        std::cout << "\n";
    }
    if (const std::string failed = invocation::FlushStandardOutput(); !failed.empty()) {
        std::cerr << kProgram << ": " << failed << "\n";
        return invocation::kExitWriteFailed;
    }

    refserver::WorkerCounts total;
    std::vector<std::uint64_t> connectionsEach;
    std::string missing;
#ifndef _WIN32
    if (pool) {
        stopSignals.async_wait([&](std::error_code, int) { pool->Stop(); });
        signals.run();
        missing = pool->Collect(total, connectionsEach);
    } else
#endif
    {
        stopSignals.async_wait([&](std::error_code, int) { server->Stop(); });
        server->Start();
        signals.run();
        server->Join();
        total = {server->Counts().Snapshot(), server->Counts().LoginsByImei()};
    }
    std::cout << kProgram << ": " << refserver::SummaryLine(total.counts, total.loginsByImei.size())
              << "\n";
    if (!connectionsEach.empty()) {
        // How evenly the kernel spread the connections: by a hash, so not exactly.
        std::cout << kProgram << ": connections per worker:";
        for (const std::uint64_t each : connectionsEach)
            std::cout << " " << each;
        std::cout << "\n";
    }
    if (!missing.empty()) {
        std::cerr << kProgram << ": " << missing << "\n";
        (void)invocation::FlushStandardOutput();
        return kExitCannotStart;
    }
    if (const std::string failed = invocation::FlushStandardOutput(); !failed.empty()) {
        std::cerr << kProgram << ": " << failed << "\n";
        return invocation::kExitWriteFailed;
    }
    return invocation::kExitOk;
} catch (const std::exception &error) {
    std::cerr << kProgram << ": " << error.what() << "\n";
    return kExitCannotStart;
}
