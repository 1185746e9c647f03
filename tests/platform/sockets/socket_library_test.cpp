// Starting the socket library, and the seam through which a test makes the start-up fail.
#include "platform/sockets/socket_library.h"

#include <gtest/gtest.h>

namespace {

TEST(AfxSocketInit, SucceedsAndLetsATestMakeItFail)
{
    EXPECT_TRUE(platform::AfxSocketInit());

    platform::SetSocketStartupForTest([] { return false; });
    EXPECT_FALSE(platform::AfxSocketInit());

    platform::SetSocketStartupForTest(nullptr);
    EXPECT_TRUE(platform::AfxSocketInit());
}

} // namespace
