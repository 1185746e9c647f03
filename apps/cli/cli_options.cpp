// The options of brelvane-cli, read the tools' one way (apps/invocation/tool_command_line.h). The
// key has no default to show and its value is never echoed back in an error.
#include "apps/cli/cli_options.h"

#include <iostream>

#include "apps/invocation/tool_command_line.h"

namespace cli {

namespace {

// Only problems the parser cannot see: what is needed depends on whether decode was asked for.
std::string MissingForRun(const CliOptions &o)
{
    // The first gap found is the one reported, so a command line with none of the three is told
    // only about --host. The host is a plain string, where empty stands for not given; port and
    // IMEI are optionals.
    if (o.host.empty())
        return "--host is required";
    if (!o.port)
        return "--port is required";
    if (!o.imei)
        return "--imei is required";
    // This test and the next make the interval and the source of positions come as a pair:
    // --position-every 10 alone is refused here, a --route alone just below.
    if (o.positionEvery && !o.lonlat && !o.routeFile)
        return "--position-every needs --lonlat or --route";
    if ((o.lonlat || o.routeFile) && !o.positionEvery)
        return "--lonlat and --route need --position-every";
    // A timeout of 0 means no limit, so no reply could ever be late and --expect-replies would
    // have nothing to judge. The field starts at 5, so leaving --reply-timeout out passes.
    if (o.expectReplies && o.replyTimeout <= 0)
        return "--expect-replies needs a --reply-timeout above 0";
    // An empty text means nothing is missing; ParseCommandLine tests for exactly that.
    return {};
}

// Key options of both the run and decode, so each one's --help lists them.
void AddKeyOptions(CLI::App &app, CliOptions &o)
{
    // The option is kept in a variable only so that --key-file can exclude it: giving both to the
    // same command is refused by the parser.
    auto *key
        = app.add_option("--key", o.key, "Pre-shared key (prefer --key-file or BRELVANE_KEY)");
    app.add_option("--key-file", o.keyFile, "File whose first line is the pre-shared key")
        ->excludes(key);
}

// Printed as it stands, so its line breaks and columns are the help's layout. The exit numbers
// repeat the kExit constants of cli_options.h by hand, and a changed constant has to be changed
// here too.
const char *const kFooter = R"(Commands:
  decode [--key K | --key-file FILE] [--json] [HEX...]
                        Splits hex text (stdin when no HEX is given) into frames and decodes them;
                        with a key each check is verified, and a wrong one is shown with the value
                        it should have (brelvane-cli decode --help)
  replay FILE.pcapng|FILE.pcap --host H --port P [--speed F] [--imei N] [--key K | --key-file FILE]
                        Plays the terminal's side of a capture against a server: frames re-signed
                        with the key, paced by the capture's times, replies matched and verified
                        (brelvane-cli replay --help)

Environment:
  BRELVANE_KEY  the pre-shared key, when neither --key nor --key-file is given

Exit status:
  0  the run ended as asked: its duration or count, the end of the route, or Ctrl+C
  1  --expect-replies was given and a frame got no reply in time, a reply's check was wrong, or
     the server closed the connection with frames unanswered; or stdout could not be written
  2  bad options or input, with a message naming the option
  3  the server could not be reached at all
  130  a second Ctrl+C (or SIGTERM) stopped the run at once, without waiting for a write under
     way; the summary is still printed
)";

} // namespace

// Binds each option to a field of out.options, lets the parser fill them, then applies the rules
// that depend on which command was chosen. The result is usable only when exitNow is empty.
ParseOutcome ParseCommandLine(int argc, char **argv)
{
    ParseOutcome out;
    // The parser keeps references to these fields and writes through them during Parse, so out
    // must stay in place until then.
    CliOptions &o = out.options;
    invocation::ToolCommandLine line("brelvane-cli",
        "A scripted GPS terminal: logs in, sends heartbeats, positions and hand-built frames, "
        "matches replies, reconnects.");
    CLI::App &app = line.App();
    app.footer(kFooter);

    app.add_option("--host", o.host, "Server host name or IPv4 address");
    line.AddNumber("--port", o.port, invocation::kPortRule, "Server TCP port");
    app.add_option("--imei", o.imei, "The terminal's IMEI");
    AddKeyOptions(app, o);
    line.AddNumber(
        "--heartbeat", o.heartbeat, invocation::kSecondsRule, "Send a heartbeat every SECONDS");
    line.AddNumber("--position-every", o.positionEvery, invocation::kSecondsRule,
        "Send a position every SECONDS");
    auto *lonlat = app.add_option("--lonlat", o.lonlat, "Fixed position LON,LAT");
    // A fixed position and a route exclude each other, so at most one source of positions reaches
    // the run.
    auto *route = app.add_option("--route", o.routeFile,
                         "Route file: CSV, GPX or NMEA, told by its content")
                      ->excludes(lonlat);
    // The needs form a chain: --speed asks for --follow-time, which asks for --route. So --speed 2
    // on its own is refused rather than silently ignored.
    auto *followTime = app.add_flag("--follow-time", o.followTime,
                              "Play the route at the pace of its timestamps")
                           ->needs(route);
    line.AddNumber("--speed", o.speed, invocation::kSpeedRule,
            "Pace factor for --follow-time: 2 plays twice as fast")
        ->needs(followTime);
    app.add_flag("--loop", o.loop, "Start the route again after its last point")->needs(route);
    // Each --send takes one value. Without allow_extra_args(false) the vector option would also
    // swallow the plain words after it; two frames are written as --send AA --send BB.
    app.add_option(
           "--send", o.send, "A hand-built frame as hex, sent once after the login (repeatable)")
        ->allow_extra_args(false);
    // Kept so that --count can exclude it: a run is ended by a time or by a number of frames, not
    // both.
    auto *duration
        = line.AddNumber("--duration", o.duration, invocation::kSecondsRule, "End after SECONDS");
    line.AddNumber("--count", o.count, invocation::kFrameCountRule,
            "End after N frames (the login included)")
        ->excludes(duration);
    // The two waits below make sense only with this flag, hence their needs. When they are left
    // out, the fields keep 0.5 and 30 seconds.
    auto *reconnect = app.add_flag(
        "--reconnect", o.reconnect, "Reconnect with backoff when the connection ends");
    line.AddNumber("--reconnect-delay", o.reconnectDelay, invocation::kSecondsRule,
            "First reconnect wait in SECONDS")
        ->needs(reconnect);
    line.AddNumber("--reconnect-max", o.reconnectMax, invocation::kSecondsRule,
            "Longest reconnect wait in SECONDS")
        ->needs(reconnect);
    // Uses a different rule from the other durations, as 0 has a meaning of its own here.
    line.AddNumber("--reply-timeout", o.replyTimeout, invocation::kTimeoutSecondsRule,
        "Wait for a reply at most SECONDS (0: no limit); a later reply is reported as late");
    line.AddNumber("--connect-timeout", o.connectTimeout, invocation::kSecondsRule,
        "Give up a connect after SECONDS");
    app.add_flag("--expect-replies", o.expectReplies,
        "Exit 1 when a frame gets no reply in time or a reply's check is wrong");
    app.add_flag("--json", o.json, "JSON Lines on stdout instead of human lines");

    // The subcommand's options write to the same fields as the main ones, so --json has the same
    // effect before or after the word decode.
    CLI::App *decode = line.AddSubcommand("decode",
        "Splits hex text (stdin when no HEX is given) into frames and decodes them; with a key "
        "each check is verified, and a wrong one is shown with the value it should have.");
    // Takes any number of words, unlike --send. When it stays empty, RunDecode reads stdin.
    decode->add_option("HEX", o.hex, "Hex text; white space is ignored");
    AddKeyOptions(*decode, o);
    decode->add_flag("--json", o.json, "JSON Lines on stdout instead of human lines");
    decode->footer(R"(Environment:
  BRELVANE_KEY  the pre-shared key, when neither --key nor --key-file is given

Exit status:
  0  every frame was decoded and written (a wrong check is reported, not an error)
  1  stdout could not be written
  2  bad options, or text that is not hexadecimal
)");

    CLI::App *replay = line.AddSubcommand("replay",
        "Plays the terminal's side of a capture (pcapng or pcap) against a server: every frame "
        "re-signed with the key (the login's IMEI swapped with --imei), paced by the capture's "
        "times, the server's replies matched and verified.");
    // The parser enforces this only when replay is the chosen command, so a plain run needs no
    // FILE.
    replay->add_option("FILE", o.captureFile, "The capture: pcapng or pcap")->required();
    // Not marked as required: the check after the parse looks at the shared field, so a --host
    // given before the word replay counts too.
    replay->add_option("--host", o.host, "Server host name or IPv4 address");
    line.AddNumber(*replay, "--port", o.port, invocation::kPortRule, "Server TCP port");
    replay->add_option("--imei", o.imei, "Log in as this IMEI instead of the captured one");
    AddKeyOptions(*replay, o);
    // Needs no other flag here, unlike the run's --speed, because a replay is paced by the
    // capture's times anyway.
    line.AddNumber(*replay, "--speed", o.speed, invocation::kSpeedRule,
        "Pace factor: 2 plays the capture twice as fast");
    line.AddNumber(*replay, "--reply-timeout", o.replyTimeout, invocation::kTimeoutSecondsRule,
        "Wait for a reply at most SECONDS (0: no limit)");
    line.AddNumber(*replay, "--connect-timeout", o.connectTimeout, invocation::kSecondsRule,
        "Give up a connect after SECONDS");
    replay->add_flag("--expect-replies", o.expectReplies,
        "Exit 1 when a frame gets no reply in time or a reply's check is wrong");
    replay->add_flag("--json", o.json, "JSON Lines on stdout instead of human lines");
    replay->footer(R"(Environment:
  BRELVANE_KEY  the pre-shared key, when neither --key nor --key-file is given

Exit status:
  0  the capture was played to its end (or the server closed the connection)
  1  --expect-replies was given and a frame got no reply in time or a reply's check was wrong; or
     stdout could not be written
  2  bad options, or a file that is no capture with a terminal's frames in it
  3  the server could not be reached
)");

    // A value here means that help or the version was printed or the line was refused, so the
    // options must not be looked at further.
    out.exitNow = line.Parse(argc, argv);
    if (out.exitNow)
        return out;
    o.decode = decode->parsed();
    o.replay = replay->parsed();
    // A replay can do without --imei, since the capture holds one. Decode opens no connection and
    // skips all these checks.
    if (o.replay) {
        if (o.host.empty())
            out.exitNow = line.Refuse("replay: --host is required");
        else if (!o.port)
            out.exitNow = line.Refuse("replay: --port is required");
        else if (o.expectReplies && o.replyTimeout <= 0)
            out.exitNow = line.Refuse("--expect-replies needs a --reply-timeout above 0");
    } else if (!o.decode) {
        if (const auto missing = MissingForRun(o); !missing.empty())
            out.exitNow = line.Refuse(missing);
    }
    return out;
}

} // namespace cli
