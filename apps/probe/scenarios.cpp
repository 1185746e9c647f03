#include "apps/probe/scenarios_list.h"

namespace probe {

const std::vector<Scenario> &Scenarios()
{
    static const std::vector<Scenario> all {
        {"baseline", "login, heartbeat and position answered with right checks", RunBaseline},
        {"slow-link", "a login delivered one byte at a time is answered", RunSlowLink},
        {"split", "a heartbeat split at every offset is answered each time", RunSplit},
        {"burst", "positions in one segment, as after an outage, all answered in order", RunBurst},
        {"wrong-check", "a heartbeat with a wrong check: reply, silence or close", RunWrongCheck},
        {"unknown-type", "a signed frame of type 0x7E: reply, silence or close", RunUnknownType},
        {"zero-imei", "a login with IMEI 0: reply, silence or close", RunZeroImei},
        {"extreme-coordinates", "positions at 180,90, -180,-90 and the 0x80000000 pattern",
            RunExtremeCoordinates},
        {"length-1000", "a header claiming 1000 bytes, 20 sent: how long until the server gives up",
            RunLength1000},
        {"length-ffffffff", "a header claiming 0xFFFFFFFF bytes: no crash, no 4 GB", RunLengthHuge},
        {"junk-before-frame", "bytes that are no frame, then a login", RunJunkBeforeFrame},
        {"frame-before-login", "a heartbeat on a connection that never logged in",
            RunFrameBeforeLogin},
        {"second-login", "a login with another IMEI on a logged-in connection", RunSecondLogin},
        {"same-imei-twice", "one IMEI logged in on two connections at once", RunSameImeiTwice},
        {"half-close", "a heartbeat and then our end of stream: is the reply still delivered",
            RunHalfClose},
        {"reset-mid-frame", "half a frame, then a reset, then the terminal again",
            RunResetMidFrame},
        {"idle", "how long the server keeps a silent terminal (up to --idle-limit)", RunIdle},
        {"churn", "connections opened and closed many times a second", RunChurn},
    };
    return all;
}

} // namespace probe
