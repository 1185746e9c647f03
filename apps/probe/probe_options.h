// The command line of brelvane-probe, read the tools' one way (apps/invocation): refusals name the
// option and exit 2, a stray word is never shown, the key comes from --key, --key-file or
// BRELVANE_KEY and is never echoed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace probe {

struct ProbeOptions
{
    std::string host = "127.0.0.1";
    std::optional<int> port;
    std::optional<std::string> imei;
    std::optional<std::string> canaryImei;
    std::optional<std::string> key;
    std::optional<std::string> keyFile;
    double replyTimeout = 5;
    double connectTimeout = 5;
    double byteDelay = 0.05;
    double idleLimit = 30;
    double churnRate = 50;
    double churnFor = 2;
    std::vector<std::string> only;
    std::vector<std::string> skip;
    bool list = false;
    bool json = false;
    std::optional<std::string> junit;

    std::optional<std::uint64_t> fuzz; // frames to send
    std::vector<std::string> corpus;
    std::optional<std::uint64_t> seed;
    std::uint64_t canaryEvery = 50;
    double unsignedShare = 10; // percent of mutations sent with the check left as mutated
    double fuzzRate = 1000; // frames a second at most
    std::string reproducer = "brelvane-probe-repro";
};

struct ProbeParse
{
    ProbeOptions options;
    std::optional<int> exitNow; // 0 after --help or --version, 2 after a refusal
};

ProbeParse ParseProbeCommandLine(int argc, char **argv);

} // namespace probe
