// The Open box over QFileDialog.
#include "platform/dialog/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"

namespace platform {

CFileDialog::CFileDialog(BOOL, std::span<const FileFilter> filters, CWnd *pParentWnd)
    : m_filters(filters), m_pParentWnd(pParentWnd)
{ }

INT_PTR CFileDialog::DoModal()
{
    // Qt's filter is "name (pattern pattern)", one per entry.
    QStringList filters;
    for (const FileFilter &filter : m_filters) {
        QString patterns = ToQString(filter.patterns);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << ToQString(filter.name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    QFileDialog box(m_pParentWnd != nullptr ? QtWidget(*m_pParentWnd) : nullptr);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setNameFilters(filters);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return IDCANCEL;
    m_path = FromQString(QDir::toNativeSeparators(box.selectedFiles().front()));
    return IDOK;
}

} // namespace platform
