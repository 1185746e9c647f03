// The inspector's window-thread side on USER32: a message-only window takes the inbox's posted
// wake-ups and runs the batch timer, and the list view shows the rows.
#include "ui/inspector/inspector.h"

#include <string>

#include "ui/inspector/win32/inspector_window.h"

namespace inspector {
namespace {

// Messages from WM_APP up are left to applications, so the system sends none of its own here.
constexpr UINT kWakeMessage = WM_APP + 0x110;
constexpr UINT_PTR kBatchTimer = 1;
constexpr wchar_t kClassName[] = L"BrelvaneInspectorWake";

} // namespace

// Turns wake-ups from any thread into one delayed TakeReports call on the window thread. The first
// wake-up starts the timer, those that come while it runs add nothing, and its tick ends the
// batch.
class Inspector::Batching
{
public:
    explicit Batching(Inspector &inspector) : m_inspector(inspector)
    {
        // A static local, so the class is registered once per process however many Batching
        // objects are made.
        static const bool registered = [] {
            WNDCLASSEXW windowClass {};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &Procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kClassName;
            return RegisterClassExW(&windowClass) != 0;
        }();
        (void)registered;
        m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
            GetModuleHandleW(nullptr), nullptr);
        // Messages sent while the window is being created find no pointer yet and fall to
        // DefWindowProcW in Procedure.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Has to run on the thread that made the window; DestroyWindow fails from any other.
    ~Batching() { DestroyWindow(m_window); }
    Batching(const Batching &) = delete;
    Batching &operator=(const Batching &) = delete;

    // Any thread.
    void Wake() { PostMessageW(m_window, kWakeMessage, 0, 0); }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto *batching = reinterpret_cast<Batching *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (batching == nullptr)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        switch (message) {
        case kWakeMessage:
            if (!batching->m_timerSet) {
                batching->m_timerSet = true;
                SetTimer(hwnd, kBatchTimer, static_cast<UINT>(Inspector::kBatchInterval.count()),
                    nullptr);
            }
            return 0;
        case WM_TIMER:
            // SetTimer repeats until killed, so it is stopped at its first tick. The mark is
            // cleared before the reports are taken, so a later wake-up can start the timer again.
            KillTimer(hwnd, kBatchTimer);
            batching->m_timerSet = false;
            batching->m_inspector.TakeReports();
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }

    Inspector &m_inspector;
    HWND m_window = nullptr;
    bool m_timerSet = false;
};

Inspector::Inspector(net::TrafficTap &tap, std::function<std::u16string()> keyBoxText,
    platform::WindowHandle windowParent)
    : m_tap(tap), m_keyBoxText(std::move(keyBoxText)), m_windowParent(windowParent),
      m_model(std::make_unique<TrafficTableModel>()), m_batching(std::make_unique<Batching>(*this)),
      m_inbox([this] { m_batching->Wake(); })
{
    // Done last, when the inbox and the batching window that its wake-up uses both exist, as
    // reports may come from here on.
    m_tap.SetObserver(&m_inbox);
}

Inspector::~Inspector()
{
    // Detached before the members go, so the tap no longer points at an inbox about to be
    // destroyed.
    m_tap.SetObserver(nullptr);
}

void Inspector::Show()
{
    // Made at the first Show and kept; the rows gathered before that are already in the model it
    // is given.
    if (!m_window) {
        m_window = std::make_unique<InspectorWindow>(
            *m_model, [this](std::u16string_view path) { return SaveCapture(path); },
            reinterpret_cast<HWND>(m_windowParent));
    }
    // Opened beside the main window each time it opens; once open it stays where the operator put
    // it.
    if (!IsWindowVisible(m_window->Handle()))
        OpenBeside(m_window->Handle(), reinterpret_cast<HWND>(m_windowParent));
    m_window->Show();
}

void Inspector::AppendRows(std::vector<TrafficRow> rows)
{
    m_model->Append(std::move(rows));
    // Trimmed before the window hears of the batch, so the list gets its final count in one step
    // along with the number of rows that went. Without a window the table still fills and stays
    // bounded.
    const std::size_t dropped = m_model->DropExcess();
    if (m_window)
        m_window->RowsChanged(dropped);
}

// Returns an empty string on success and otherwise a text to show the operator. An existing file
// is replaced, and no other process can open it while it is being written.
std::u16string Inspector::SaveCapture(std::u16string_view path) const
{
    const std::vector<std::uint8_t> bytes = m_capture.Pcapng();
    const std::u16string name(path);
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(name.c_str()), GENERIC_WRITE, 0,
        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = ERROR_SUCCESS;
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        DWORD written = 0;
        // A write can succeed yet be short, with no error set; ERROR_WRITE_FAULT then keeps it
        // from passing as success. The code is read before CloseHandle can change it.
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            || written != bytes.size())
            error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        CloseHandle(file);
    }
    if (error == ERROR_SUCCESS)
        return {};
    // The system's own words for it, in its language.
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the call stores a pointer to memory of its own through the cast
    // argument, to be released with LocalFree. The text stays null if the system has no message
    // for the code.
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::u16string reason = text != nullptr ? reinterpret_cast<const char16_t *>(text) : u"";
    LocalFree(text);
    // System messages end in a line break, which the message does not need.
    while (!reason.empty() && (reason.back() == u'\n' || reason.back() == u'\r'))
        reason.pop_back();
    // A failure must never return an empty text, since the caller reads that as success.
    if (reason.empty())
        reason = u"无法写入 " + name;
    return reason;
}

} // namespace inspector
