// Playback order, pacing, looping and start offsets, as sequences of steps.
#include "route/playback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using route::Playback;
using route::PlaybackOptions;
using route::Point;
using route::Route;

// Points whose longitude is their index, so a sequence reads as a list of indexes.
Route RouteWithTimes(const std::vector<std::optional<double>> &times)
{
    Route r;
    // The longitude is a small whole number, which a double holds exactly, so Play() can turn it
    // back into the index.
    for (std::size_t i = 0; i < times.size(); ++i)
        r.points.push_back(Point {static_cast<double>(i), 0, times[i]});
    return r;
}

// What one playback gave, step by step: both lists have the same length, and delays[i] is the wait
// after the point indexes[i].
struct Played
{
    std::vector<int> indexes;
    std::vector<double> delays;
};

// Collects steps until playback ends or the limit is reached. The limit is needed because a
// looping route that has points never ends by itself.
Played Play(const Route &r, PlaybackOptions options, int most)
{
    Played played;
    Playback playback(r, options);
    for (int i = 0; i < most; ++i) {
        const auto step = playback.Next();
        if (!step)
            break;
        played.indexes.push_back(static_cast<int>(step->point.longitude));
        played.delays.push_back(step->secondsUntilNext);
    }
    return played;
}

// A limit above the number of points, such as 10 for three points, also checks that playback
// without a loop stops by itself.
struct SequenceCase
{
    std::string name;
    std::vector<std::optional<double>> times;
    PlaybackOptions options;
    int most; // calls to Next(), stopping at the first nullopt
    std::vector<int> indexes;
    std::vector<double> delays;
};

TEST(Playback, PlaysTheExpectedSequence)
{
    // The gaps, 2 and 4 seconds, differ, so a delay given to the wrong step shows up.
    const std::vector<std::optional<double>> t3 {10, 12, 16};
    // The option values are, in order: follow the times, speed, loop, start offset. Speed 2 halves
    // the gaps 2 and 4 to 1 and 2. An offset of 5 over three points starts at 5 mod 3 = 2. With
    // the loop on, going from time 16 back to 10 would be -6 seconds, so that delay is 0.
    const std::vector<SequenceCase> cases {
        {"in order, then ends", t3, {}, 10, {0, 1, 2}, {0, 0, 0}},
        {"times ignored without followTime", t3, {false, 2, false, 0}, 3, {0, 1, 2}, {0, 0, 0}},
        {"followTime: differences", t3, {true, 1, false, 0}, 10, {0, 1, 2}, {2, 4, 0}},
        {"followTime: speed divides", t3, {true, 2, false, 0}, 10, {0, 1, 2}, {1, 2, 0}},
        {"followTime: speed below 1 slows", t3, {true, 0.5, false, 0}, 10, {0, 1, 2}, {4, 8, 0}},
        {"bad speed taken as 1", t3, {true, 0, false, 0}, 10, {0, 1, 2}, {2, 4, 0}},
        {"negative speed taken as 1", t3, {true, -3, false, 0}, 10, {0, 1, 2}, {2, 4, 0}},
        {"loop goes round; back in time is 0", t3, {true, 1, true, 0}, 7, {0, 1, 2, 0, 1, 2, 0},
            {2, 4, 0, 2, 4, 0, 2}},
        {"loop without followTime", t3, {false, 1, true, 0}, 5, {0, 1, 2, 0, 1}, {0, 0, 0, 0, 0}},
        {"offset plays every point once", t3, {false, 1, false, 1}, 10, {1, 2, 0}, {0, 0, 0}},
        {"offset taken modulo the count", t3, {false, 1, false, 5}, 10, {2, 0, 1}, {0, 0, 0}},
        {"offset with loop", t3, {true, 1, true, 2}, 4, {2, 0, 1, 2}, {0, 2, 4, 0}},
        {"offset with followTime ends with 0", t3, {true, 1, false, 1}, 10, {1, 2, 0}, {4, 0, 0}},
        {"missing time gives 0", {10, std::nullopt, 16, 17}, {true, 1, false, 0}, 10, {0, 1, 2, 3},
            {0, 0, 1, 0}},
        {"time going backwards gives 0", {10, 8, 9}, {true, 1, false, 0}, 10, {0, 1, 2}, {0, 1, 0}},
        {"equal times give 0", {5, 5}, {true, 1, false, 0}, 10, {0, 1}, {0, 0}},
        {"fractional seconds kept", {0.25, 1.0}, {true, 1, false, 0}, 10, {0, 1}, {0.75, 0}},
        {"one point, no loop", {3}, {true, 1, false, 0}, 10, {0}, {0}},
        {"one point, loop repeats it", {3}, {true, 1, true, 7}, 3, {0, 0, 0}, {0, 0, 0}},
        {"empty route gives nothing", {}, {true, 1, true, 4}, 10, {}, {}},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Route r = RouteWithTimes(c.times);
        const Played played = Play(r, c.options, c.most);
        EXPECT_EQ(played.indexes, c.indexes);
        // Exact comparison works here because the times, speeds and quotients, such as 1.0 - 0.25
        // = 0.75, have exact binary forms.
        EXPECT_EQ(played.delays, c.delays);
    }
}

// Play() stops at the first empty step, so it cannot show that a further call stays empty too.
TEST(Playback, StaysEndedAfterTheLastPoint)
{
    const Route r = RouteWithTimes({1, 2});
    Playback playback(r, {});
    ASSERT_TRUE(playback.Next());
    ASSERT_TRUE(playback.Next());
    EXPECT_FALSE(playback.Next());
    EXPECT_FALSE(playback.Next());
}

// RouteWithTimes() leaves the latitude at 0, so the sequences above would not notice a lost or
// swapped coordinate. The values are compared exactly: playback hands them on without arithmetic.
TEST(Playback, GivesThePointWithItsCoordinatesAndTime)
{
    Route r;
    r.points.push_back(Point {116.397, 39.908, 1700000000.5});
    Playback playback(r, {});
    const auto step = playback.Next();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->point.longitude, 116.397);
    EXPECT_EQ(step->point.latitude, 39.908);
    EXPECT_EQ(step->point.time, 1700000000.5);
}

} // namespace
