// Calls on a dialog's controls made from another thread: they are queued here and carried out on
// the window thread, in the order they were made. Posting never waits for the window thread, so a
// window thread that joins a worker can never deadlock against it.
//
// The queue is guarded by a standard mutex rather than handed through Qt's event data, so the hand-
// over is visible to ThreadSanitizer; Qt carries only the wake-up, which holds no data of ours.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include <QObject>

namespace platform {

class WindowThreadQueue : public QObject
{
    Q_OBJECT

public:
    // Any thread. Runs call on the window thread soon; returns at once.
    void Post(std::function<void()> call);

    // Window thread: carries out what is pending now, so a direct call made after a queued one
    // takes effect after it.
    void RunPending();

private:
    Q_INVOKABLE void Wake();

    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
    bool m_wakePosted = false;
};

} // namespace platform
