// The fleet file: groups read with every field they may hold (a route found beside the file), and
// each fault refused with the file's name and the field's path.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "apps/load/runner/fleet_file.h"

namespace {

using loadrun::ReadFleet;

// The first test reads a two-group fleet from text, with its route file in a temporary folder, and
// checks each field against the JSON; the second feeds ReadFleet one faulty text at a time. Both
// rest on the same contract: a result holds either groups and an empty error, or an error and no
// groups. The folder argument is where a relative route is looked up, and the file name argument
// serves to open the error messages.
TEST(FleetFile, ReadsEveryFieldOfEachGroup)
{
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / "brelvane-fleet-test";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so both points are on disk
    // before ReadFleet opens the route.
    std::ofstream(folder / "drive.csv") << "116.397128,39.916527\n116.5,39.95\n";
    // The groups differ on purpose: the first gives its IMEI as a string and leaves out the
    // optional parts, the second gives it as a bare number, has no name and fills in the rest.
    // Both IMEI forms must be read alike.
    const char *text = R"({"groups": [
        {"name": "parked", "count": 8, "imei_start": "860000000000000", "heartbeat": 60},
        {"count": 2, "imei_start": 860000000000100, "heartbeat": 30, "position_every": 10,
         "route": "drive.csv", "offline_buffer": 50,
         "link": {"rate": 200, "delay_ms": 300, "jitter_ms": 100},
         "outage": {"every": 600, "for": 60.5}}]})";
    const loadrun::FleetResult read = ReadFleet(text, "fleet.json", folder);
    // Removed before the first assertion, because a failed ASSERT leaves the test at once and
    // would leave the folder behind. The route's points must therefore already be in the result.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(read.error, "");
    // Stops the test here if a group is missing, since the references below index both.
    ASSERT_EQ(read.groups.size(), 2u);
    const loadrun::FleetGroup &parked = read.groups[0], &moving = read.groups[1];
    EXPECT_EQ(parked.name, "parked");
    EXPECT_EQ(parked.count, 8u);
    EXPECT_EQ(parked.imeiStart, 860000000000000);
    EXPECT_EQ(parked.heartbeatEvery, session::Seconds(60));
    EXPECT_FALSE(parked.route || parked.positionEvery || parked.outage || parked.offlinePositions);
    EXPECT_FALSE(parked.link.Paced());
    // A group without a name is called by its path in the file, counted from zero, so messages
    // about it can still be traced.
    EXPECT_EQ(moving.name, "groups[1]");
    EXPECT_EQ(moving.imeiStart, 860000000000100);
    ASSERT_TRUE(moving.route);
    EXPECT_EQ(moving.route->points.size(), 2u);
    EXPECT_EQ(moving.positionEvery, session::Seconds(10));
    EXPECT_EQ(moving.offlinePositions, 50u);
    EXPECT_EQ(moving.link.bytesPerSecond, 200.0);
    EXPECT_EQ(moving.link.delay, std::chrono::milliseconds(300));
    EXPECT_EQ(moving.link.jitter, std::chrono::milliseconds(100));
    ASSERT_TRUE(moving.outage);
    // The outage lengths keep fractions: 60.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(moving.outage->every, session::Seconds(600));
    EXPECT_EQ(moving.outage->length, session::Seconds(60.5));
}

// Each row breaks one rule in an otherwise small fleet, so the message can be tied to that fault
// alone.
TEST(FleetFile, RefusesEachFaultNamingTheFileAndTheField)
{
    struct Case
    {
        const char *text;
        // Only the start of the message. The rows that end in a colon and a space, such as the one
        // for imei_start "86x", fix the file and the field but leave the reason's wording open.
        const char *error;
    };
    // The last two rows check ranges, not single fields. Ten IMEIs from 100 cover 100-109 and five
    // from 105 cover 105-109, so the second group lies inside the first. 9223372036854775807 is
    // the largest signed 64-bit number, so one terminal would fit there and the second would
    // overflow.
    const Case cases[] = {
        {"{\"groups\": [", "f.json: not JSON"},
        {R"({"groups": []})", "f.json: groups: must be a list of at least one group"},
        {R"({"group": []})", "f.json: the file: unknown field \"group\""},
        {R"({"groups": [{"count": 1}]})", "f.json: groups[0]: needs count and imei_start"},
        {R"({"groups": [{"count": 0, "imei_start": "1"}]})",
            "f.json: groups[0].count: must be from 1 to 100000000"},
        {R"({"groups": [{"count": 1.5, "imei_start": "1"}]})",
            "f.json: groups[0].count: must be a whole number"},
        {R"({"groups": [{"count": 1, "imei_start": "86x"}]})", "f.json: groups[0].imei_start: "},
        {R"({"groups": [{"count": 1, "imei_start": "1", "heartbeats": 5}]})",
            "f.json: groups[0]: unknown field \"heartbeats\""},
        {R"({"groups": [{"count": 1, "imei_start": "1", "heartbeat": 0}]})",
            "f.json: groups[0].heartbeat: must be from 0.001 to 2592000 seconds"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "heartbeat": "5"}]})",
            "f.json: groups[0].heartbeat: must be a number"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "position_every": 5}]})",
            "f.json: groups[0]: position_every and route go together"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "position_every": 5, "route": "none.csv"}]})",
            "f.json: groups[0].route: "},
        {R"({"groups": [{"count": 1, "imei_start": "1", "link": {"rate": 0}}]})",
            "f.json: groups[0].link.rate: must be from 1 to 1000000000 bytes a second"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "link": {"jitter_ms": 5}}]})",
            "f.json: groups[0].link.jitter_ms: needs delay_ms"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "outage": {"every": 5}}]})",
            "f.json: groups[0].outage: needs both every and for"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "outage": {"every": 5, "for": 5}}]})",
            "f.json: groups[0].outage.for: must be shorter than every"},
        {R"({"groups": [{"count": 1, "imei_start": "1", "offline_buffer": 1001}]})",
            "f.json: groups[0].offline_buffer: must be from 0 to 1000"},
        {R"({"groups": [{"name": "a", "count": 10, "imei_start": "100"},
                         {"count": 5, "imei_start": "105"}]})",
            "f.json: groups[1].imei_start: IMEIs 105-109 overlap those of a"},
        {R"({"groups": [{"count": 2, "imei_start": "9223372036854775807"}]})",
            "f.json: groups[0].count: 2 terminals from imei_start go past the largest IMEI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const loadrun::FleetResult read = ReadFleet(c.text, "f.json", ".");
        // A fault in a later group must also discard the good ones before it: in the overlap row
        // group a is valid on its own, yet no group comes back.
        EXPECT_TRUE(read.groups.empty());
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the error begins with the expected text; otherwise it is npos and the actual error
        // is printed.
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
    }
}

} // namespace
