// The system's box for picking a file to open, as CFileDialog shows it: modal, owned by a dialog,
// with a list of filters to choose from. Tests reach the Qt box as the next modal window.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/dialog/win_types.h"

namespace platform {

class CWnd;

struct FileFilter
{
    std::u16string_view name; // what the operator reads, e.g. u"路线文件"
    std::u16string_view patterns; // e.g. u"*.csv;*.gpx", separated by ';'
};

class CFileDialog
{
public:
    // Only the Open box is made (bOpenFileDialog TRUE); the file must exist.
    CFileDialog(BOOL bOpenFileDialog, std::span<const FileFilter> filters, CWnd *pParentWnd);

    // Window thread. IDOK once a file was picked, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The file picked, a full path.
    const std::u16string &GetPathName() const { return m_path; }

private:
    std::span<const FileFilter> m_filters;
    CWnd *m_pParentWnd;
    std::u16string m_path;
};

} // namespace platform
