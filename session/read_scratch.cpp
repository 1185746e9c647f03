// Where a thread's read buffer lives. On Linux a thread_local object. With MinGW a thread_local
// object that has a destructor is destroyed after the thread's emulated TLS block has already been
// freed, so its destructor reads freed memory when the thread ends (a worker thread of the load
// tool crashed there under wine, in most runs); there the buffer hangs off a fiber-local slot
// instead, whose callback Windows runs while the ending thread still exists.
#include "session/read_scratch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace session {

#ifdef _WIN32

namespace {

void WINAPI FreeScratch(void *scratch)
{
    delete static_cast<ReadScratch *>(scratch);
}

DWORD ScratchSlot()
{
    static const DWORD slot = FlsAlloc(&FreeScratch);
    return slot;
}

} // namespace

ReadScratch &ThreadReadScratch()
{
    const DWORD slot = ScratchSlot();
    if (slot == FLS_OUT_OF_INDEXES) {
        // No slot left in the process (each holds 4,000 at least): a buffer per thread that is
        // never freed, rather than none.
        thread_local ReadScratch *kept = nullptr;
        if (kept == nullptr)
            kept = new ReadScratch;
        return *kept;
    }
    auto *scratch = static_cast<ReadScratch *>(FlsGetValue(slot));
    if (scratch == nullptr) {
        scratch = new ReadScratch;
        FlsSetValue(slot, scratch);
    }
    return *scratch;
}

#else

ReadScratch &ThreadReadScratch()
{
    thread_local ReadScratch scratch;
    return scratch;
}

#endif

} // namespace session
