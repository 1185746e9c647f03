// Calls on a dialog's controls made from another thread: they are queued here and carried out on
// the window thread, in the order they were made. Posting never waits for the window thread, so a
// window thread that joins a worker can never deadlock against it.
//
// The queue is guarded by a standard mutex, so the hand-over is visible to ThreadSanitizer; the
// backend carries only the wake-up (a queued Qt call, a posted window message), which holds no
// data of ours. One wake-up covers everything queued until it runs, and appends to one box that
// follow each other are joined into one, so a flood of small blocks costs the window one append
// per wake-up rather than one per block.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/win_types.h"

namespace platform {

class WindowThreadQueue
{
public:
    // postWake asks the window thread, from any thread and without waiting, to call RunPending.
    explicit WindowThreadQueue(std::function<void()> postWake);

    // Any thread. Runs call on the window thread soon; returns at once.
    void Post(std::function<void()> call);
    // Any thread. Appends text at the end of the edit box on the window thread soon.
    void PostAppend(WindowHandle box, std::u16string_view text);

    // Window thread: carries out what is pending now, so a direct call made after a queued one
    // takes effect after it.
    void RunPending();

    // Window thread, as the window is destroyed: what is pending is dropped, and so is everything
    // posted until Open, since the controls it would reach are gone.
    void Close();
    // Window thread, once the window exists (again).
    void Open();

private:
    struct Call
    {
        std::function<void()> run;
        WindowHandle appendTo = nullptr; // an append when set
        std::u16string text;
    };
    void Push(Call call);

    std::function<void()> m_postWake;
    std::mutex m_mutex;
    std::vector<Call> m_pending;
    bool m_wakePosted = false;
    bool m_closed = false;
};

} // namespace platform
