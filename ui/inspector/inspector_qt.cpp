// The inspector's window-thread side on Qt: a queued call carries the inbox's wake-up, a
// single-shot timer makes the batch, and the table view shows the rows.
#include "ui/inspector/inspector.h"

#include <QFile>
#include <QObject>
#include <QTimer>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"
#include "ui/inspector/inspector_window.h"
#include "ui/inspector/traffic_table_model.h"

namespace inspector {

class Inspector::Batching
{
public:
    explicit Batching(Inspector &inspector)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kBatchInterval);
        QObject::connect(&m_timer, &QTimer::timeout, [&inspector] { inspector.TakeReports(); });
    }

    // Any thread; the inbox posts one wake-up per batch. A call queued to the timer is dropped
    // with it. The call goes by name, so Qt alone makes, delivers and frees it: a queued functor
    // would be made on the calling thread and freed on the window thread inside QtCore, where
    // ThreadSanitizer sees no order between the two.
    void Wake() { QMetaObject::invokeMethod(&m_timer, "start", Qt::QueuedConnection); }

private:
    QTimer m_timer;
};

Inspector::Inspector(net::TrafficTap &tap, std::function<std::u16string()> keyBoxText,
    platform::WindowHandle windowParent)
    : m_tap(tap), m_keyBoxText(std::move(keyBoxText)), m_windowParent(windowParent),
      m_model(std::make_unique<TrafficTableModel>()), m_batching(std::make_unique<Batching>(*this)),
      m_inbox([this] { m_batching->Wake(); })
{
    m_tap.SetObserver(&m_inbox);
}

Inspector::~Inspector()
{
    m_tap.SetObserver(nullptr);
}

void Inspector::Show()
{
    if (!m_window) {
        m_window = std::make_unique<InspectorWindow>(
            *m_model,
            [this](const QString &path) {
                return platform::ToQString(SaveCapture(platform::FromQString(path)));
            },
            platform::QtWidget(m_windowParent));
    }
    // Opened beside the main window each time it opens; once open it stays where the operator put
    // it.
    if (!m_window->isVisible())
        OpenBeside(*m_window, *platform::QtWidget(m_windowParent));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void Inspector::AppendRows(std::vector<TrafficRow> rows)
{
    m_model->Append(std::move(rows));
}

std::u16string Inspector::SaveCapture(std::u16string_view path) const
{
    const std::vector<std::uint8_t> bytes = m_capture.Pcapng();
    QFile file(platform::ToQString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return platform::FromQString(file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char *>(bytes.data()), size) != size)
        return platform::FromQString(file.errorString());
    return {};
}

} // namespace inspector
