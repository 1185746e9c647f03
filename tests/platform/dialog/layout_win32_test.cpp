// Templates become windows through the dialog manager: each control of the system's own class, in
// template (tab) order, where its dialog units put it, with the styles it asks for; edit boxes
// without the default text limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

#include "platform/dialog/win32/dialog_window.h"

using namespace dialogtest;

namespace {

HWND HwndOf(platform::CWnd &window)
{
    return platform::HwndOf(window.GetSafeHwnd());
}

std::u16string ClassName(HWND window)
{
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return {reinterpret_cast<const char16_t *>(name), static_cast<std::size_t>(length)};
}

} // namespace

TEST(DialogLayout, EveryControlIsTheSystemsOwnWhereItsTemplatePutsIt)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    HWND window = HwndOf(dialog);
    EXPECT_EQ(Utf8(WindowTitle(dialog.GetSafeHwnd())), "测试");

    // The children in Z order, which is the tab order: the template's order, labels included.
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    ASSERT_EQ(children.size(), kTestDialogTemplate.controls.size());

    for (std::size_t i = 0; i < children.size(); ++i) {
        const platform::ControlTemplate &control = kTestDialogTemplate.controls[i];
        SCOPED_TRACE(Utf8(control.text) + " " + std::to_string(control.id));
        HWND child = children[i];
        if (control.id >= 0) {
            EXPECT_EQ(GetDlgCtrlID(child), control.id);
        }
        const char16_t *expectedClass = control.kind == platform::ControlKind::PushButton
            ? u"Button"
            : control.kind == platform::ControlKind::Edit ? u"Edit"
                                                          : u"Static";
        EXPECT_EQ(Utf8(ClassName(child)), Utf8(expectedClass));

        // The dialog manager maps the place and the size each on its own.
        RECT expected {control.rect.x, control.rect.y, control.rect.cx, control.rect.cy};
        ASSERT_TRUE(MapDialogRect(window, &expected));
        RECT actual {};
        GetWindowRect(child, &actual);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right - actual.left, expected.right);
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom);

        // An edit box's border becomes the sunken edge of the system's own look.
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_EXSTYLE));
        const DWORD border = control.style & DWORD {WS_BORDER};
        EXPECT_EQ(style & control.style & ~border, control.style & ~border);
        if (border != 0) {
            EXPECT_TRUE((style & WS_BORDER) != 0 || (exStyle & WS_EX_CLIENTEDGE) != 0);
        }
        if (control.kind == platform::ControlKind::Edit) {
            // The default 30,000 characters would silently stop the reply box's appends.
            EXPECT_GT(SendMessageW(child, EM_GETLIMITTEXT, 0, 0), 30000);
        }
    }
}
