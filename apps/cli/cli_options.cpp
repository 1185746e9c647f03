// The options of brelvane-cli, read with CLI11. The key has no default to show and its value is
// never echoed back in an error.
#include "apps/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace cli {

namespace {

// Fractional seconds and counts; a short message instead of CLI11's range with DBL_MAX in it.
CLI::Validator Number(bool zeroAllowed)
{
    return CLI::Validator(
        [zeroAllowed](std::string &text) -> std::string {
            char *end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            const bool number
                = !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
            if (number && (value > 0 || (zeroAllowed && value == 0)))
                return {};
            return zeroAllowed ? "expects a number, 0 or above" : "expects a number above 0";
        },
        zeroAllowed ? "NUMBER >= 0" : "NUMBER > 0");
}

// Only problems CLI11 cannot see: what is needed depends on whether decode was asked for.
std::string MissingForRun(const CliOptions &o)
{
    if (o.host.empty())
        return "--host is required";
    if (!o.port)
        return "--port is required";
    if (!o.imei)
        return "--imei is required";
    if (o.positionEvery && !o.lonlat && !o.routeFile)
        return "--position-every needs --lonlat or --route";
    if ((o.lonlat || o.routeFile) && !o.positionEvery)
        return "--lonlat and --route need --position-every";
    if (o.expectReplies && o.replyTimeout <= 0)
        return "--expect-replies needs a --reply-timeout above 0";
    return {};
}

} // namespace

ParseOutcome ParseCommandLine(int argc, char **argv)
{
    ParseOutcome out;
    CliOptions &o = out.options;
    CLI::App app {"A scripted GPS terminal: logs in, sends heartbeats, positions and hand-built "
                  "frames, matches replies, reconnects.",
        "brelvane-cli"};
    app.footer("Key: --key, else --key-file, else the BRELVANE_KEY environment variable.\n"
               "Exit status: 0 the run ended as asked; 1 --expect-replies and a reply was "
               "missing, late or had a wrong check; 2 bad options or input; 3 the server could "
               "not be reached.\n");

    app.add_option("--host", o.host, "Server host name or IPv4 address");
    app.add_option("--port", o.port, "Server TCP port")->check(CLI::Range(1, 65535));
    app.add_option("--imei", o.imei, "The terminal's IMEI");
    auto *key
        = app.add_option("--key", o.key, "Pre-shared key (prefer --key-file or BRELVANE_KEY)");
    app.add_option("--key-file", o.keyFile, "File whose first line is the pre-shared key")
        ->excludes(key);
    app.add_option("--heartbeat", o.heartbeat, "Send a heartbeat every SECONDS")
        ->check(Number(false));
    app.add_option("--position-every", o.positionEvery, "Send a position every SECONDS")
        ->check(Number(false));
    auto *lonlat = app.add_option("--lonlat", o.lonlat, "Fixed position LON,LAT");
    app.add_option("--route", o.routeFile, "Route file: CSV, GPX or NMEA, told by its content")
        ->excludes(lonlat);
    app.add_flag("--follow-time", o.followTime, "Play the route at the pace of its timestamps");
    app.add_option("--speed", o.speed, "Pace factor for --follow-time")
        ->check(Number(false))
        ->capture_default_str();
    app.add_flag("--loop", o.loop, "Start the route again after its last point");
    app.add_option("--send", o.send,
           "A hand-built frame as hex, sent once after the login "
           "(repeatable)")
        ->allow_extra_args(false);
    auto *duration
        = app.add_option("--duration", o.duration, "End after SECONDS")->check(Number(false));
    app.add_option("--count", o.count, "End after N frames (the login included)")
        ->check(Number(false))
        ->excludes(duration);
    app.add_flag("--reconnect", o.reconnect, "Reconnect with backoff when the connection ends");
    app.add_option("--reconnect-delay", o.reconnectDelay, "First reconnect wait in SECONDS")
        ->check(Number(false))
        ->capture_default_str();
    app.add_option("--reconnect-max", o.reconnectMax, "Longest reconnect wait in SECONDS")
        ->check(Number(false))
        ->capture_default_str();
    app.add_option("--reply-timeout", o.replyTimeout, "Wait for a reply at most SECONDS (0: none)")
        ->check(Number(true))
        ->capture_default_str();
    app.add_option("--connect-timeout", o.connectTimeout, "Give up a connect after SECONDS")
        ->check(Number(false))
        ->capture_default_str();
    app.add_flag("--expect-replies", o.expectReplies,
        "Exit 1 when a frame gets no reply in time or a reply's check is wrong");
    app.add_flag("--json", o.json, "JSON Lines on stdout instead of human lines");

    auto *decode = app.add_subcommand("decode",
        "Split hex text into frames and decode them "
        "(reads stdin when no HEX is given)");
    decode->add_option("HEX", o.hex, "Hex text; white space is ignored");
    decode->fallthrough();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        out.exitNow = app.exit(e);
        return out;
    } catch (const CLI::CallForAllHelp &e) {
        out.exitNow = app.exit(e);
        return out;
    } catch (const CLI::ExtrasError &) {
        // The extras could be the rest of an unquoted key: do not print them.
        std::cerr << "brelvane-cli: unexpected arguments on the command line (see --help)\n";
        out.exitNow = kExitBadInput;
        return out;
    } catch (const CLI::ParseError &e) {
        std::cerr << "brelvane-cli: " << e.what() << "\n";
        out.exitNow = kExitBadInput;
        return out;
    }
    o.decode = decode->parsed();
    if (!o.decode) {
        if (const auto missing = MissingForRun(o); !missing.empty()) {
            std::cerr << "brelvane-cli: " << missing << "\n";
            out.exitNow = kExitBadInput;
        }
    }
    return out;
}

} // namespace cli
