// The key text a tool derives from a key typed on its command line, for servers the tests start
// with the same key.
#pragma once

#include <string>

#include "apps/invocation/key_sources.h"

namespace probetest {

inline protocol::KeyText KeyTextOf(const std::string &key)
{
    return *invocation::KeyTextFromUtf8(key, "--key").keyText;
}

} // namespace probetest
