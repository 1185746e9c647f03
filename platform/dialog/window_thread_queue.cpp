// Queued control calls for a dialog.
#include "platform/dialog/window_thread_queue.h"

namespace platform {

void WindowThreadQueue::Post(std::function<void()> call)
{
    bool postWake = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(call));
        postWake = !m_wakePosted;
        m_wakePosted = true;
    }
    // One wake-up covers everything queued until it runs.
    if (postWake)
        QMetaObject::invokeMethod(this, "Wake", Qt::QueuedConnection);
}

void WindowThreadQueue::Wake()
{
    RunPending();
}

void WindowThreadQueue::RunPending()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        calls.swap(m_pending);
        m_wakePosted = false;
    }
    for (auto &call : calls)
        call();
}

} // namespace platform
