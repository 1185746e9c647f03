#include "ui/inspector/inspector.h"

#include <QFile>

#include "platform/dialog/qt/qt_widget.h"
#include "protocol/key_text.h"
#include "ui/inspector/inspector_window.h"

namespace inspector {

Inspector::Inspector(net::TrafficTap &tap, std::function<std::u16string()> keyBoxText,
    platform::WindowHandle windowParent)
    : m_tap(tap), m_keyBoxText(std::move(keyBoxText)),
      m_windowParent(platform::QtWidget(windowParent)), m_inbox([this] {
          if (!m_batchTimer.isActive())
              m_batchTimer.start();
      })
{
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchInterval);
    QObject::connect(&m_batchTimer, &QTimer::timeout, [this] { TakeReports(); });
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
            m_model, [this](const QString &path) { return SaveCapture(path); }, m_windowParent);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void Inspector::TakeReports()
{
    std::vector<TrafficEvent> events = m_inbox.Take();
    if (events.empty())
        return;
    // The key as it is while this batch comes in; a key the window would refuse verifies nothing.
    const protocol::KeyTextResult key = protocol::DeriveKeyText(m_keyBoxText());
    const protocol::KeyText *keyText = key.refusal.empty() ? &key.keyText : nullptr;

    std::vector<TrafficRow> rows;
    for (TrafficEvent &event : events) {
        switch (event.kind) {
        case TrafficEvent::Kind::Connected:
            m_rows.Connected();
            m_capture.Connected(event.at, event.ends);
            break;
        case TrafficEvent::Kind::Sent:
            m_capture.Sent(event.at, event.bytes);
            m_rows.Sent(event.at, event.bytes, keyText, rows);
            break;
        case TrafficEvent::Kind::Received:
            m_capture.Received(event.at, event.bytes);
            m_rows.Received(event.at, event.bytes, keyText, rows);
            break;
        case TrafficEvent::Kind::Disconnected:
            m_capture.Disconnected(event.at);
            m_rows.Disconnected(event.at, rows);
            break;
        }
    }
    m_model.Append(std::move(rows));
}

QString Inspector::SaveCapture(const QString &path) const
{
    const std::vector<std::uint8_t> bytes = m_capture.Pcapng();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char *>(bytes.data()), size) != size)
        return file.errorString();
    return {};
}

} // namespace inspector
