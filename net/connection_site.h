// What the receive worker needs of the window, and nothing more, so that the connection can run
// (and be tested) without one.
#pragma once

#include <string_view>

namespace net {

// Both calls come from the worker thread (SetConnectEnabled(false) also from the Connect command)
// and must never wait for the window thread: the window waits for the worker when it closes, and a
// worker waiting on the window in return would never end.
class ConnectionSite
{
public:
    // Carried out on the window thread.
    virtual void SetConnectEnabled(bool enabled) = 0;
    // Appends at the end of the reply box, on the window thread.
    virtual void AppendReply(std::u16string_view blockText) = 0;

protected:
    ~ConnectionSite() = default;
};

} // namespace net
