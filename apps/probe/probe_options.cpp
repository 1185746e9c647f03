#include "apps/probe/probe_options.h"

#include "apps/invocation/tool_command_line.h"

namespace probe {

namespace {

constexpr invocation::NumberRule kChurnRateRule {false, 1, 1000, "", ""};
constexpr invocation::NumberRule kChurnSecondsRule {false, 0.001, 600, "seconds", "10 minutes"};
constexpr invocation::NumberRule kByteDelayRule {false, 0, 10, "seconds", ""};
constexpr invocation::NumberRule kFuzzFramesRule {true, 1, 10000000, "", "ten million"};
constexpr invocation::NumberRule kSeedRule {true, 0, 9007199254740991.0, "", ""};
constexpr invocation::NumberRule kCanaryEveryRule {true, 1, 100000, "", ""};
constexpr invocation::NumberRule kShareRule {false, 0, 100, "", ""};
constexpr invocation::NumberRule kFuzzRateRule {false, 1, 100000, "", ""};

const char *const kFooter = R"(Scenarios (--list shows each with its purpose):
  baseline slow-link split burst wrong-check unknown-type zero-imei extreme-coordinates
  length-1000 length-ffffffff junk-before-frame frame-before-login second-login same-imei-twice
  half-close reset-mid-frame idle churn

Environment:
  BRELVANE_KEY  the pre-shared key, when neither --key nor --key-file is given

Exit status:
  0  every must held (and fuzzing, when asked, never silenced the canary)
  1  a must failed, or fuzzing silenced the canary (a reproducer was written); or an output could
     not be written
  2  bad options, with a message naming the option
  3  the server could not be reached at all
)";

} // namespace

ProbeParse ParseProbeCommandLine(int argc, char **argv)
{
    ProbeParse out;
    ProbeOptions &o = out.options;
    invocation::ToolCommandLine line("brelvane-probe",
        "Does a positioning server survive the field? Runs named scenarios (slow links, bursts, "
        "lying lengths, resets...) and check-aware fuzzing against it, with a canary terminal "
        "that must keep being answered.");
    CLI::App &app = line.App();
    app.footer(kFooter);

    app.add_option("--host", o.host, "Server host name or IPv4 address")->default_str(o.host);
    line.AddNumber("--port", o.port, invocation::kPortRule, "Server TCP port");
    app.add_option("--imei", o.imei, "The scenarios' terminal's IMEI");
    app.add_option("--canary-imei", o.canaryImei, "The canary's IMEI (default: --imei + 1)");
    auto *key
        = app.add_option("--key", o.key, "Pre-shared key (prefer --key-file or BRELVANE_KEY)");
    app.add_option("--key-file", o.keyFile, "File whose first line is the pre-shared key")
        ->excludes(key);
    line.AddNumber("--reply-timeout", o.replyTimeout, invocation::kSecondsRule,
        "Wait for a reply (the canary's too) at most SECONDS");
    line.AddNumber("--connect-timeout", o.connectTimeout, invocation::kSecondsRule,
        "Give up a connect after SECONDS");
    line.AddNumber("--byte-delay", o.byteDelay, kByteDelayRule,
        "The slow link's pause between bytes, and the split's between the halves");
    line.AddNumber("--idle-limit", o.idleLimit, invocation::kSecondsRule,
        "Wait at most SECONDS for the server to close a silent connection");
    line.AddNumber("--churn-rate", o.churnRate, kChurnRateRule, "Connections a second in churn");
    line.AddNumber("--churn-for", o.churnFor, kChurnSecondsRule, "How long churn lasts");
    app.add_option("--only", o.only, "Run only these scenarios");
    app.add_option("--skip", o.skip, "Run every scenario but these");
    app.add_flag("--list", o.list, "List the scenarios and what each asks, then end");
    app.add_flag("--json", o.json, "JSON Lines on stdout instead of the table");
    app.add_option("--junit", o.junit, "Write a JUnit XML file: one test case per scenario");

    auto *fuzz = line.AddNumber("--fuzz", o.fuzz, kFuzzFramesRule,
        "Send N mutated frames instead of the scenarios (with --only, after them)");
    app.add_option("--corpus", o.corpus, "File of hex frames, one a line, to mutate as well")
        ->needs(fuzz);
    line.AddNumber("--seed", o.seed, kSeedRule, "Make the fuzzing repeatable (printed when chosen)")
        ->needs(fuzz);
    line.AddNumber("--canary-every", o.canaryEvery, kCanaryEveryRule,
            "Ask the canary after every K fuzzed frames")
        ->needs(fuzz);
    line.AddNumber("--unsigned-share", o.unsignedShare, kShareRule,
            "Percent of mutations sent without re-signing, for the check's own refusal")
        ->needs(fuzz);
    line.AddNumber("--fuzz-rate", o.fuzzRate, kFuzzRateRule, "Fuzzed frames a second at most")
        ->needs(fuzz);
    app.add_option("--reproducer", o.reproducer,
           "Where a silence's reproducer goes: PREFIX.hex and PREFIX.pcapng")
        ->default_str(o.reproducer)
        ->needs(fuzz);

    out.exitNow = line.Parse(argc, argv);
    if (out.exitNow || o.list)
        return out;
    if (!o.port)
        out.exitNow = line.Refuse("--port is required");
    else if (!o.imei)
        out.exitNow = line.Refuse("--imei is required");
    return out;
}

} // namespace probe
