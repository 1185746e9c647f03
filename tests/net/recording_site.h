// A ConnectionSite for tests: it plays the window, keeping the Connect button's state and the reply
// text, and lets the test thread wait for what the worker reports.
#pragma once

#include "net/connection_site.h"
#include "tests/support/loopback_server.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace nettest {

class RecordingSite final : public net::ConnectionSite
{
public:
    void SetConnectEnabled(bool enabled) override
    {
        const std::lock_guard lock(m_mutex);
        m_connectEnabled = enabled;
        m_changed.notify_all();
    }

    void AppendReply(std::u16string_view blockText) override
    {
        const std::lock_guard lock(m_mutex);
        m_blocks.emplace_back(blockText);
        m_reply += blockText;
        m_changed.notify_all();
    }

    bool ConnectEnabled() const
    {
        const std::lock_guard lock(m_mutex);
        return m_connectEnabled;
    }

    std::u16string Reply() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reply;
    }

    // Every AppendReply call's text, one entry per received block.
    std::vector<std::u16string> Blocks() const
    {
        const std::lock_guard lock(m_mutex);
        return m_blocks;
    }

    bool WaitForConnectEnabled(testsupport::milliseconds timeout = testsupport::kWaitTimeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_connectEnabled; });
    }

    // Waits until the reply text is at least length characters long.
    bool WaitForReplyLength(
        std::size_t length, testsupport::milliseconds timeout = testsupport::kWaitTimeout)
    {
        return WaitForReply(
            [length](const std::u16string &reply) { return reply.size() >= length; }, timeout);
    }

    // Waits until done(reply text) holds.
    template <class Done>
    bool WaitForReply(Done done, testsupport::milliseconds timeout = testsupport::kWaitTimeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return done(m_reply); });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connectEnabled = true;
    std::u16string m_reply;
    std::vector<std::u16string> m_blocks;
};

} // namespace nettest
