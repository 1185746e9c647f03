// What the inspector does with the reports, on either backend.
#include "ui/inspector/inspector.h"

#include "protocol/key_text.h"

namespace inspector {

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
    if (!rows.empty())
        AppendRows(std::move(rows));
}

std::uint64_t Inspector::LoginsAnswered()
{
    TakeReports();
    return m_rows.LoginsAnswered();
}

} // namespace inspector
