// The inspector as the main window holds it: it listens on the window's traffic tap from the start,
// turns what it hears into rows and a capture on the window thread, and shows its window on
// demand, so a session opened late still shows what came before. The rows, the capture and the
// batching are shared; the window, the table as its view reads it and the wake-up are each
// backend's (Qt's table view; a Windows list view, in win32/).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/traffic_tap.h"
#include "platform/dialog/win_types.h"
#include "ui/inspector/session_capture.h"
#include "ui/inspector/traffic_inbox.h"
#include "ui/inspector/traffic_rows.h"

namespace inspector {

class InspectorWindow; // the backend's window
class TrafficTableModel; // the rows as the backend's view reads them

class Inspector
{
public:
    // keyBoxText reads the key box as it is now (window thread); windowParent is the main window,
    // whose modal loop then lets the inspector have input.
    Inspector(net::TrafficTap &tap, std::function<std::u16string()> keyBoxText,
        platform::WindowHandle windowParent);
    ~Inspector(); // off the tap before anything it reports to goes
    Inspector(const Inspector &) = delete;
    Inspector &operator=(const Inspector &) = delete;

    // Shows the window, making it the first time, and brings it to the front.
    void Show();

    // Window thread: takes in everything reported so far. Reports are otherwise taken in at most
    // every kBatchInterval, so a flood repaints the table a few times a second, not per block.
    void TakeReports();
    static constexpr std::chrono::milliseconds kBatchInterval {50};

    // Window thread: logins of the window's connections answered so far (reports taken in first),
    // by the reply rule.
    std::uint64_t LoginsAnswered();

    // Writes the session as pcapng; empty, or the reason it could not.
    std::u16string SaveCapture(std::u16string_view path) const;

    InspectorWindow *Window() const { return m_window.get(); }
    TrafficTableModel &Model() { return *m_model; }
    const SessionCapture &Capture() const { return m_capture; }

private:
    class Batching; // the backend's wake-up and batch timer

    // The backend's: one batch of rows into the table and its view.
    void AppendRows(std::vector<TrafficRow> rows);

    net::TrafficTap &m_tap;
    std::function<std::u16string()> m_keyBoxText;
    platform::WindowHandle m_windowParent;
    std::unique_ptr<TrafficTableModel> m_model;
    RowMaker m_rows;
    SessionCapture m_capture;
    std::unique_ptr<InspectorWindow> m_window;
    std::unique_ptr<Batching> m_batching;
    TrafficInbox m_inbox; // last: gone first, once the tap no longer calls it
};

} // namespace inspector
