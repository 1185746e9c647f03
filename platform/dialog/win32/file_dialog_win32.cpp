// The Open box over GetOpenFileNameW.
#include <string>

#include "platform/dialog/file_dialog.h"
#include "platform/dialog/wnd.h"

#include "platform/dialog/win32/windows_api.h"

#include <commdlg.h>

namespace platform {

CFileDialog::CFileDialog(BOOL, std::span<const FileFilter> filters, CWnd *pParentWnd)
    : m_filters(filters), m_pParentWnd(pParentWnd)
{ }

INT_PTR CFileDialog::DoModal()
{
    // "name\0patterns\0" per filter, and one more zero at the end.
    std::u16string filter;
    for (const FileFilter &entry : m_filters) {
        filter.append(entry.name).push_back(u'\0');
        filter.append(entry.patterns).push_back(u'\0');
    }
    filter.push_back(u'\0');
    std::u16string file(32768, u'\0');
    OPENFILENAMEW box {};
    box.lStructSize = sizeof box;
    box.hwndOwner
        = m_pParentWnd != nullptr ? reinterpret_cast<HWND>(m_pParentWnd->GetSafeHwnd()) : nullptr;
    box.lpstrFilter = reinterpret_cast<const wchar_t *>(filter.c_str());
    box.lpstrFile = reinterpret_cast<wchar_t *>(file.data());
    box.nMaxFile = static_cast<DWORD>(file.size());
    box.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&box))
        return IDCANCEL;
    file.resize(file.find(u'\0'));
    m_path = file;
    return IDOK;
}

} // namespace platform
