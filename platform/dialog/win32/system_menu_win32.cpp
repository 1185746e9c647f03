// The window's own system menu; its entries arrive at the dialog as WM_SYSCOMMAND.
#include <string>

#include "platform/dialog/system_menu.h"

#include "platform/dialog/win32/dialog_window.h"

namespace platform {

CMenu::CMenu(WindowHandle window, SysCommandSink)
    : m_native(std::make_unique<Native>(Native {GetSystemMenu(HwndOf(window), FALSE)}))
{ }

CMenu::~CMenu() = default;

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, std::u16string_view text)
{
    if (m_native->menu == nullptr)
        return FALSE;
    const std::u16string item(text);
    return AppendMenuW(m_native->menu, nFlags, nIDNewItem,
        (nFlags & MF_SEPARATOR) != 0 ? nullptr : reinterpret_cast<const wchar_t *>(item.c_str()));
}

} // namespace platform
