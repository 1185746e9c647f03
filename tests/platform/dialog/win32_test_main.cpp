// main for the window tests on Windows: GoogleTest on the thread that owns the windows. USER32
// needs no application object; the common controls are registered as the program registers them.
#include <gtest/gtest.h>

#include "platform/dialog/win_app.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    platform::InitCommonControlClasses(platform::ICC_WIN95_CLASSES);
    return RUN_ALL_TESTS();
}
