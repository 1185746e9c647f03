// The socket library is started before the first test, as the application starts it before its
// window opens; on Windows no lookup or socket works before that.
#include "platform/sockets/socket_library.h"

#include <gtest/gtest.h>

namespace {

class SocketLibrary : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(platform::AfxSocketInit()); }
};

[[maybe_unused]] ::testing::Environment *const g_socketLibrary
    = ::testing::AddGlobalTestEnvironment(new SocketLibrary);

} // namespace
