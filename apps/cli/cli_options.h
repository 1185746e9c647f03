// The command line of brelvane-cli as the user typed it, before any of it is checked against the
// protocol's rules (run_plan.h does that).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/invocation/exit_status.h"

namespace cli {

inline constexpr int kExitOk = invocation::kExitOk;
inline constexpr int kExitNoReply = 1; // --expect-replies and a reply missing, late or wrong
inline constexpr int kExitWriteFailed = invocation::kExitWriteFailed; // stdout could not be written
inline constexpr int kExitBadInput = invocation::kExitBadInput;
inline constexpr int kExitUnreachable = invocation::kExitUnreachable;
inline constexpr int kExitForced = invocation::kExitForced;

struct CliOptions
{
    bool decode = false;
    bool replay = false;
    std::string captureFile; // replay's FILE
    bool json = false;

    // The key's sources, most binding first: --key, --key-file, the BRELVANE_KEY variable.
    std::optional<std::string> key;
    std::optional<std::string> keyFile;

    std::string host;
    std::optional<int> port;
    std::optional<std::string> imei;
    std::optional<double> heartbeat;
    std::optional<double> positionEvery;
    std::optional<std::string> lonlat;
    std::optional<std::string> routeFile;
    bool followTime = false;
    double speed = 1;
    bool loop = false;
    std::vector<std::string> send;
    std::optional<double> duration;
    std::optional<std::uint64_t> count;
    bool reconnect = false;
    double reconnectDelay = 0.5;
    double reconnectMax = 30;
    double replyTimeout = 5;
    double connectTimeout = 10;
    bool expectReplies = false;

    std::vector<std::string> hex; // decode's operands
};

struct ParseOutcome
{
    CliOptions options;
    // help or the version was printed (0, or 1 when stdout could not take it), or the command line
    // was refused (2)
    std::optional<int> exitNow;
};

// Parses argv; help and errors are printed here (errors to stderr, never with the key's value).
ParseOutcome ParseCommandLine(int argc, char **argv);

} // namespace cli
