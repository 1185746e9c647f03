// CWaitCursor: the wait cursor over the whole application for as long as the object lives, as the
// Windows framework's class of that name shows it while the window thread does something that
// blocks it (the lookup and the connect). Nested ones stack; each restores what it covered.
#pragma once

namespace platform {

class CWaitCursor
{
public:
    CWaitCursor(); // window thread
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor &) = delete;
    CWaitCursor &operator=(const CWaitCursor &) = delete;
};

} // namespace platform
