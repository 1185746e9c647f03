// The system menu as a context menu.
#include "platform/dialog/system_menu.h"

#include <QAction>
#include <QMenu>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"

namespace platform {

CMenu::CMenu(WindowHandle window, SysCommandSink sink)
    : m_native(std::make_unique<Native>(Native {new QMenu(QtWidget(window)), std::move(sink)}))
{
    AppendMenu(MF_STRING, SC_CLOSE, u"关闭(&C)");
}

CMenu::~CMenu() = default; // the QMenu belongs to its window

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, std::u16string_view text)
{
    if (nFlags & MF_SEPARATOR) {
        m_native->menu->addSeparator();
        return TRUE;
    }
    QAction *action = m_native->menu->addAction(ToQString(text));
    action->setData(nIDNewItem);
    QObject::connect(action, &QAction::triggered, m_native->menu,
        [this, nIDNewItem] { m_native->sink(nIDNewItem); });
    return TRUE;
}

} // namespace platform
