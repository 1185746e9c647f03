// The canary: a terminal of its own IMEI that logs in at the start and is asked for a heartbeat's
// answer after every scenario (and every few fuzzed frames). A server that no longer answers it has
// stopped serving terminals that did nothing wrong, which is the one failure no scenario may cause.
#pragma once

#include <memory>
#include <string>

#include "apps/probe/probe_settings.h"

namespace probe {

struct CanaryCheck
{
    bool alive = false;
    Duration roundTrip {};
    bool reconnected = false; // the server had closed the canary's connection; it logged in again
    std::string detail; // why it is not alive ("no reply within 5 s", "cannot connect: ...")
};

enum class CanaryStart
{
    Answered,
    Unreachable, // no connection could be made
    Unanswered, // connected, but the login got no right answer
};

class Canary
{
public:
    explicit Canary(const ProbeSettings &settings) : m_settings(settings) { }

    CanaryStart Start(std::string &why);
    // A heartbeat answered within the reply timeout. A connection the server closed meanwhile (an
    // idle timeout is no fault) is opened again and logged in first.
    CanaryCheck Check();

private:
    bool LogIn(std::string &why);

    const ProbeSettings &m_settings;
    std::unique_ptr<Link> m_link;
};

} // namespace probe
