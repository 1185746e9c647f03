// The soft descriptor limit raised to the hard one, and the limit it started from reported, so a
// tool can say what it got.
#include <gtest/gtest.h>

#include "apps/invocation/descriptor_limit.h"

#ifndef _WIN32
#include <sys/resource.h>

namespace {

TEST(DescriptorLimit, RaisesTheSoftLimitToTheHardOneAndSaysWhereItStarted)
{
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max <= 64)
        GTEST_SKIP() << "a hard limit this low leaves nothing to raise";
    rlimit lowered = saved;
    lowered.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const invocation::DescriptorLimit limit = invocation::RaiseDescriptorLimit();
    rlimit now {};
    getrlimit(RLIMIT_NOFILE, &now);
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(limit.known);
    EXPECT_EQ(limit.softAtStart, 64u);
    EXPECT_EQ(limit.soft, saved.rlim_max);
    EXPECT_EQ(limit.hard, saved.rlim_max);
    EXPECT_EQ(now.rlim_cur, saved.rlim_max);
}

} // namespace
#endif
