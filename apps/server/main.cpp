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

#include <CLI/CLI.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "apps/invocation/command_line.h"
#include "apps/invocation/descriptor_limit.h"
#include "apps/invocation/key_sources.h"
#include "apps/invocation/keys_file.h"
#include "apps/server/reference_server.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"

// Asio reports a failed setup (signals, threads) by throwing: the operator gets its message and
// exit status 1, not an abort.
int main(int argc, char **argv)
try {
    // Keys are hashed in the locale's multibyte form, as the window hashes them. No other thread
    // exists yet, and a locale the system lacks leaves the C one.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    (void)std::setlocale(LC_ALL, "");

    CLI::App app {"Reference server for Brelvane's terminal tools: answers every frame with type | "
                  "0x80, the same param and the request's four check bytes as body."};
    refserver::ServerConfig config;
    invocation::KeyChoice keyChoice;
    std::optional<std::string> keysFile;
    unsigned delayMs = 0;
    bool noReply = false;
    double idleSeconds = std::chrono::duration<double>(config.idleTimeout).count();
    app.add_option("--bind", config.bindAddress, "Local address to listen on")
        ->capture_default_str();
    app.add_option("--port", config.port, "Port to listen on; 0 takes a free one")->required();
    app.add_option("--threads", config.threads, "Threads, one event loop each")
        ->capture_default_str()
        ->check(CLI::Range(1u, 256u));
    auto *key = app.add_option("--key", keyChoice.key,
        "Pre-shared key (or --key-file, or the BRELVANE_KEY environment variable)");
    app.add_option("--key-file", keyChoice.keyFile, "File whose first line is the key")
        ->excludes(key);
    app.add_option("--keys", keysFile, "File of imei,key lines: each terminal's own key");
    app.add_option("--idle-timeout", idleSeconds,
           "Close a connection that sends nothing and takes no reply for SECONDS; 0: never")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--max-body", config.maxBodyLength,
           "Skip a header that claims a longer body than BYTES, as unrecognised bytes")
        ->capture_default_str()
        ->check(CLI::Range(protocol::kPositionFieldsSize, protocol::kMaxTrustedBodyLength));
    app.add_option("--max-owed", config.maxOwedReplies,
           "Stop reading from a connection while it owes this many REPLIES not yet taken")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t {1}, std::size_t {1'000'000}));
    app.add_option("--delay-ms", delayMs, "Answer each frame this many milliseconds late");
    app.add_flag("--no-reply", noReply, "Answer nothing");
    app.add_option("--drop-after", config.dropAfterFrames,
        "Close each connection after this many frames (its last one answered)");
    invocation::Utf8Arguments arguments(argc, argv);
    CLI11_PARSE(app, arguments.Count(), arguments.Values());

    keyChoice.environment = invocation::EnvironmentUtf8(invocation::kKeyEnvironmentVariable);
    const invocation::KeyTextChoice keyText = invocation::ChooseKeyText(keyChoice);
    if (!keyText.error.empty()) {
        std::cerr << "brelvane-server: " << keyText.error << "\n";
        return 2;
    }
    if (keyText.keyText)
        config.defaultKeyText = *keyText.keyText;
    if (keysFile) {
        invocation::KeysFileResult keys = invocation::ReadKeysFile(*keysFile);
        if (!keys.error.empty()) {
            std::cerr << "brelvane-server: --keys: " << keys.error << "\n";
            return 2;
        }
        config.keysByImei = std::move(keys.keys);
    }
    config.replyDelay = std::chrono::milliseconds(delayMs);
    config.idleTimeout
        = std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(idleSeconds));
    config.reply = !noReply;

    const invocation::DescriptorLimit descriptors = invocation::RaiseDescriptorLimit();
    std::string error;
    const std::unique_ptr<refserver::ReferenceServer> server
        = refserver::ReferenceServer::Listen(config, error);
    if (!server) {
        std::cerr << "brelvane-server: " << error << "\n";
        return 1;
    }
    // The first line names the port, so a script that asked for port 0 can read it.
    std::cout << "listening on " << config.bindAddress << ":" << server->Port() << std::endl;
    // Each connection holds a descriptor: the limit is about how many terminals can connect.
    if (descriptors.known) {
        std::cout << "descriptor limit " << descriptors.soft;
        if (descriptors.soft > descriptors.softAtStart)
            std::cout << " (raised from " << descriptors.softAtStart << ")";
        else if (descriptors.soft == descriptors.hard)
            std::cout << " (the hard limit)";
        else
            std::cout << " (the hard limit " << descriptors.hard << " refused)";
        std::cout << std::endl;
    }

    asio::io_context signals;
    asio::signal_set stopSignals(signals, SIGINT, SIGTERM);
    stopSignals.async_wait([&](std::error_code, int) { server->Stop(); });
    server->Start();
    signals.run();
    server->Join();

    const refserver::ServerCounts &counts = server->Counts();
    std::cout << "brelvane-server: "
              << refserver::SummaryLine(counts.Snapshot(), counts.LoginsByImei().size())
              << std::endl;
    return 0;
} catch (const std::exception &error) {
    std::cerr << "brelvane-server: " << error.what() << "\n";
    return 1;
}
