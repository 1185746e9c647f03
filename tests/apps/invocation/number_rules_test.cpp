// Numbers on the tools' command lines: what each rule takes, and the refusal for what it does not,
// which names the option, says the bound as a person would and never repeats the text.
#include <gtest/gtest.h>

#include "apps/invocation/number_rules.h"

namespace {

using namespace invocation;

// Each row hands a text to ReadNumber under one rule, with --x as the option's name, and compares
// the refusal word for word. An empty refusal is the sign that the text was taken, and only then
// is the value compared. Rows stand on both sides of a bound, so a change to a rule's limits or
// wording shows up here: 65535 passes the port rule, and 65536 is told the largest port.
TEST(NumberRules, TakeWhatTheRuleAllowsAndSayTheBoundOtherwise)
{
    const struct
    {
        // A reference, so each row reads the rule object the tools themselves use, and a changed
        // limit reaches the test without a second copy to update.
        const NumberRule &rule;
        const char *text;
        // Compared exactly, without a tolerance: 0.001 has no exact binary form, so its row needs
        // the reading to give the same double as the literal here. In a refused row the 0 is only
        // a filler.
        double value;
        const char *refusal;
    } cases[] = {
        {kSecondsRule, "1.5", 1.5, ""},
        {kSecondsRule, "0.001", 0.001, ""},
        {kSecondsRule, "2592000", 2592000, ""},
        {kSecondsRule, "2.5e3", 2500, ""},
        {kSecondsRule, "0", 0, "--x must be > 0"},
        {kSecondsRule, "-3", 0, "--x must be > 0"},
        {kSecondsRule, "0.0009", 0, "--x must be at least 0.001 seconds"},
        {kSecondsRule, "1e-400", 0, "--x must be at least 0.001 seconds"}, // below a double's range
        {kSecondsRule, "2592000.5", 0, "--x must be at most 2592000 seconds (30 days)"},
        {kSecondsRule, "1e10", 0, "--x must be at most 2592000 seconds (30 days)"},
        {kSecondsRule, "1e400", 0, "--x must be at most 2592000 seconds (30 days)"},
        {kSecondsRule, "-1e400", 0, "--x must be > 0"},
        {kSecondsRule, "", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kSecondsRule, "inf", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kSecondsRule, "nan", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kSecondsRule, "0x10", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kSecondsRule, "1,5", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kSecondsRule, " 1", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kSecondsRule, "1s", 0, "--x must be a number of seconds (such as 2 or 0.5)"},
        {kTimeoutSecondsRule, "0", 0, ""},
        {kTimeoutSecondsRule, "-0.5", 0, "--x must not be negative (0: no limit)"},
        {kTimeoutSecondsRule, "0.0001", 0, "--x must be at least 0.001 seconds, or 0: no limit"},
        {kSpeedRule, "1e-6", 0, "--x must be at least 0.01"},
        {kSpeedRule, "1000", 1000, ""},
        {kSpeedRule, "abc", 0, "--x must be a number (such as 2 or 0.5)"},
        {kRampRule, "0", 0, ""},
        {kPortRule, "65535", 65535, ""},
        {kPortRule, "65536", 0, "--x must be at most 65535"},
        {kPortRule, "0", 0, "--x must be > 0"},
        {kPortRule, "-5", 0, "--x must be > 0"},
        {kPortRule, "1.0", 0, "--x must be a whole number"},
        {kPortRule, "+80", 0, "--x must be a whole number"},
        {kPortRule, "-", 0, "--x must be a whole number"},
        {kListenPortRule, "0", 0, ""},
        {kTerminalsRule, "99999999999999999999999", 0,
            "--x must be at most 100000000 (a hundred million)"},
        {kFrameCountRule, "1000000000000", 1e12, ""},
        {kDropAfterRule, "0", 0, ""},
        {kDropAfterRule, "-1", 0, "--x must not be negative (0: never)"},
        {kDelayMillisecondsRule, "-1", 0, "--x must be at least 0 milliseconds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const NumberReading reading = ReadNumber(c.text, c.rule, "--x");
        EXPECT_EQ(reading.refusal, c.refusal);
        // Tests what was read, not what the row expects: if 65536 were wrongly taken, both the
        // missing refusal and the value would be reported.
        if (reading.refusal.empty()) {
            EXPECT_EQ(reading.value, c.value);
        }
    }
}

} // namespace
