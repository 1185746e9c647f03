// The system menu as a context menu.
#include "platform/dialog/system_menu.h"

#include <QAction>
#include <QMenu>

#include "platform/dialog/window_text.h"

namespace platform {

CMenu::CMenu(QWidget *window, SysCommandSink sink)
    : m_menu(new QMenu(window)), m_sink(std::move(sink))
{
    AppendMenu(MF_STRING, SC_CLOSE, u"关闭(&C)");
}

CMenu::~CMenu() = default; // the menu belongs to its window

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, std::u16string_view text)
{
    if (nFlags & MF_SEPARATOR) {
        m_menu->addSeparator();
        return TRUE;
    }
    QAction *action = m_menu->addAction(ToQString(text));
    QObject::connect(
        action, &QAction::triggered, m_menu, [this, nIDNewItem] { m_sink(nIDNewItem); });
    return TRUE;
}

} // namespace platform
