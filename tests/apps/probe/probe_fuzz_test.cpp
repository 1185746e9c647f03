// Fuzzing: mutations are repeatable from their seed and carry a right check unless meant not to;
// delta debugging keeps exactly what fails; and a server stalled by one field's value is found,
// the frames shrunk to the one that does it, and the reproducer, read back, stalls it again.
#include <algorithm>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "apps/probe/ddmin.h"
#include "apps/probe/fuzz_mutator.h"
#include "apps/probe/fuzz_run.h"
#include "apps/probe/reproducer.h"
#include "faulty_server.h"
#include "probe_fixture.h"
#include "protocol/frame.h"
#include "protocol/little_endian.h"
#include "tests/support/temporary_folder.h"

namespace probetest {
namespace {

bool CheckRight(const probe::Bytes &frame)
{
    if (frame.size() < 4)
        return false;
    const auto check = protocol::FrameCheck(frame.data(), frame.size() - 4, TestKey());
    return std::equal(check.begin(), check.end(), frame.end() - 4);
}

TEST(ProbeMutator, ASeedRepeatsItsMutationsAndAnotherDoesNot)
{
    const auto seeds = probe::DefaultSeeds(860000000000001, TestKey());
    probe::Mutator a(seeds, TestKey(), 42, 10), b(seeds, TestKey(), 42, 10),
        c(seeds, TestKey(), 43, 10);
    bool differs = false;
    for (int i = 0; i < 500; ++i) {
        const auto ma = a.Next(), mb = b.Next(), mc = c.Next();
        ASSERT_EQ(ma.bytes, mb.bytes) << i;
        ASSERT_EQ(ma.resigned, mb.resigned);
        differs = differs || ma.bytes != mc.bytes;
    }
    EXPECT_TRUE(differs);
}

TEST(ProbeMutator, ResignedMutationsCarryTheKeysCheckAndTheShareDecidesHowMany)
{
    const auto seeds = probe::DefaultSeeds(860000000000001, TestKey());
    struct Case
    {
        double unsignedPercent;
        double leastResigned, mostResigned; // of the mutations long enough to carry a check
    };
    for (const Case c : {Case {0, 1, 1}, Case {100, 0, 0}, Case {10, 0.85, 0.95}}) {
        SCOPED_TRACE(c.unsignedPercent);
        probe::Mutator mutator(seeds, TestKey(), 7, c.unsignedPercent);
        int resigned = 0, signable = 0;
        std::set<std::string> kinds;
        for (int i = 0; i < 1000; ++i) {
            const auto m = mutator.Next();
            kinds.insert(m.kind);
            signable += m.bytes.size() >= 4 ? 1 : 0;
            if (m.resigned) {
                ++resigned;
                EXPECT_TRUE(CheckRight(m.bytes)) << m.kind;
            }
        }
        EXPECT_GE(resigned, c.leastResigned * signable);
        EXPECT_LE(resigned, c.mostResigned * signable);
        EXPECT_GE(kinds.size(), 12U) << "every kind of mutation is drawn";
    }
}

TEST(ProbeDeltaDebugging, KeepsExactlyWhatFails)
{
    struct Case
    {
        std::vector<int> failingNeeds;
        std::size_t length;
    };
    const Case cases[] = {
        {{17}, 40},
        {{0}, 40},
        {{39}, 40},
        {{3, 31}, 40},
        {{5, 6, 7}, 16},
        {{1}, 2},
    };
    for (const Case &c : cases) {
        std::vector<int> input(c.length);
        for (std::size_t i = 0; i < c.length; ++i)
            input[i] = static_cast<int>(i);
        const auto fails = [&](const std::vector<int> &candidate) {
            return std::all_of(c.failingNeeds.begin(), c.failingNeeds.end(), [&](int needed) {
                return std::find(candidate.begin(), candidate.end(), needed) != candidate.end();
            });
        };
        std::size_t trials = 0;
        const auto minimal = probe::MinimiseFailing(input, fails, 1000, trials);
        EXPECT_EQ(minimal, c.failingNeeds);
        EXPECT_LE(trials, 200U);
    }
    // The bound on trials is kept, and what is returned still fails.
    std::vector<int> input(64);
    std::iota(input.begin(), input.end(), 0);
    std::size_t trials = 0;
    const auto partial = probe::MinimiseFailing(
        input,
        [](const std::vector<int> &c) { return std::find(c.begin(), c.end(), 50) != c.end(); }, 3,
        trials);
    EXPECT_EQ(trials, 3U);
    EXPECT_NE(std::find(partial.begin(), partial.end(), 50), partial.end());
}

TEST(ProbeReproducer, HexLinesReadBackWhatWasWrittenAndRefuseOtherText)
{
    probe::Reproducer r;
    r.imei = 860000000000001;
    r.frames = {{probe::HeartbeatFrame(TestKey()), true}, {{0xF9, 0x9F, 0x00}, false}};
    const auto read = probe::ReadHexLines(probe::ReproducerHexText(r));
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_EQ(read.frames.size(), 2U);
    EXPECT_EQ(read.frames[0], r.frames[0].bytes);
    EXPECT_EQ(read.frames[1], r.frames[1].bytes);

    struct Case
    {
        const char *text;
        const char *error;
    };
    for (const Case c : {Case {"F99F\nF9 9\n", "line 2: an odd number"},
             Case {"# x\n\nF9Zz\n", "line 3: not hexadecimal"}}) {
        EXPECT_EQ(probe::ReadHexLines(c.text).error.rfind(c.error, 0), 0U) << c.text;
    }
}

TEST(ProbeFuzz, ASoundServerKeepsTheCanaryAnswered)
{
    const FaultyServer sound(Fault::None, TestKey());
    auto settings = ShortSettings(sound.Port());
    probe::Canary canary(settings);
    std::string why;
    ASSERT_EQ(canary.Start(why), probe::CanaryStart::Answered) << why;
    probe::FuzzSettings fuzz;
    fuzz.frames = 300;
    fuzz.seed = 5;
    fuzz.canaryEvery = 50;
    fuzz.framesPerSecond = 20000;
    probe::ProbeReporter quiet;
    const auto outcome = probe::RunFuzz(settings, fuzz, canary, quiet);
    EXPECT_FALSE(outcome.silenced) << outcome.summary;
    EXPECT_EQ(outcome.sent, 300U);
    EXPECT_EQ(outcome.canaryChecks, 6U);
}

TEST(ProbeFuzz, AStallingFieldValueIsFoundMinimisedAndItsReproducerStallsTheServerAgain)
{
    const testsupport::TemporaryFolder folder;
    const std::string prefix = (folder.Path() / "repro").string();
    probe::FuzzOutcome outcome;
    {
        const FaultyServer faulty(Fault::SilentOnReserved, TestKey());
        auto settings = ShortSettings(faulty.Port());
        settings.replyTimeout = session::Seconds(1);
        probe::Canary canary(settings);
        std::string why;
        ASSERT_EQ(canary.Start(why), probe::CanaryStart::Answered) << why;
        probe::FuzzSettings fuzz;
        fuzz.frames = 2000;
        fuzz.seed = 11;
        fuzz.canaryEvery = 8;
        fuzz.framesPerSecond = 20000;
        fuzz.reproducerPrefix = prefix;
        probe::ProbeReporter quiet;
        outcome = probe::RunFuzz(settings, fuzz, canary, quiet);
    }
    ASSERT_TRUE(outcome.silenced) << outcome.summary;
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    ASSERT_EQ(outcome.minimal.size(), 1U) << outcome.summary;
    const auto &frame = outcome.minimal[0];
    ASSERT_GE(frame.size(), 20U);
    EXPECT_NE(protocol::LoadLittleEndian<std::uint32_t>(&frame[8]), 0U) << "the reserved field";
    EXPECT_TRUE(CheckRight(frame)) << "re-signed, past the server's check";

    std::ifstream in(prefix + ".hex", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto read = probe::ReadHexLines(text.str());
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_EQ(read.frames, outcome.minimal);
    EXPECT_GT(std::filesystem::file_size(prefix + ".pcapng"), 100U);

    // Replayed against a fresh server: a watcher is answered before, not while, and again after.
    const FaultyServer fresh(Fault::SilentOnReserved, TestKey());
    auto settings = ShortSettings(fresh.Port());
    settings.replyTimeout = session::Seconds(1);
    probe::Canary watcher(settings);
    std::string why;
    ASSERT_EQ(watcher.Start(why), probe::CanaryStart::Answered) << why;
    {
        std::error_code error;
        auto replay = probe::Link::Open(settings.link, error);
        ASSERT_TRUE(replay) << error.message();
        replay->Send(probe::LoginFrame(settings.imei, TestKey()));
        ASSERT_TRUE(replay->AwaitReplies(1, settings.replyTimeout));
        for (const auto &bytes : read.frames)
            replay->SendRaw(bytes);
        EXPECT_FALSE(watcher.Check().alive);
    }
    settings.replyTimeout = session::Seconds(5);
    EXPECT_TRUE(probe::Canary(settings).Start(why) == probe::CanaryStart::Answered) << why;
}

} // namespace
} // namespace probetest
