// The wait cursor with SetCursor. While the window thread blocks, no message can change the cursor
// back, so it stays up for exactly as long as the call that blocks.
#include <vector>

#include "platform/dialog/wait_cursor.h"

#include "platform/dialog/win32/windows_api.h"

namespace platform {
namespace {

thread_local std::vector<HCURSOR> t_covered;

} // namespace

CWaitCursor::CWaitCursor()
{
    t_covered.push_back(SetCursor(LoadCursorW(nullptr, IDC_WAIT)));
}

CWaitCursor::~CWaitCursor()
{
    SetCursor(t_covered.back());
    t_covered.pop_back();
}

} // namespace platform
