// A helper for the installer's check under wine: waits for a top-level window whose caption starts
// with the text given on the command line (ASCII, so that no locale can change it on its way
// through wine), up to the seconds given after it, and closes it as the close box does.
// Exits 0 once it has closed one, 1 when none came in time, 2 on a wrong command line. With no
// display there is no other way to see that a program put up its window.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search
{
    const wchar_t *caption;
    HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM searchPointer)
{
    auto &search = *reinterpret_cast<Search *>(searchPointer);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (IsWindowVisible(window)
        && std::wcsncmp(text, search.caption, std::wcslen(search.caption)) == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3)
        return 2;
    Search search {argv[1]};
    const DWORD deadline
        = GetTickCount() + static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000;
    while (search.found == nullptr && GetTickCount() < deadline) {
        EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr)
            Sleep(100);
    }
    if (search.found == nullptr)
        return 1;
    PostMessageW(search.found, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}
