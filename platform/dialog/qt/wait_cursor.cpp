// The wait cursor over QGuiApplication's override cursor, which reaches every window at once, so
// it is up before a blocking call starts.
#include "platform/dialog/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

CWaitCursor::CWaitCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
