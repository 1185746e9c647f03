// What the Connect command and the receive worker need of the window, and nothing more, so that
// both can run (and be tested) without one.
#pragma once

#include "platform/sockets/socket_handle.h"

#include <atomic>
#include <string_view>

namespace net {

// What the Connect command and the receive worker need of the window.
//
// SetConnectEnabled and AppendReply are called from the worker thread and must never wait for the
// window thread: the window waits for the worker when it closes, and a worker waiting on the
// window in return would never end.
class ConnectionSite
{
public:
    virtual std::atomic<platform::SOCKET> &Socket() = 0; // the window's m_socket
    virtual void ShowMessage(std::u16string_view text) = 0; // window thread only; modal message box
    // any thread; never blocks; carried out on the window thread
    virtual void SetConnectEnabled(bool enabled) = 0;
    // any thread; never blocks; appends at the end of the reply box on the window thread
    virtual void AppendReply(std::u16string_view blockText) = 0;

protected:
    ~ConnectionSite() = default;
};

} // namespace net
