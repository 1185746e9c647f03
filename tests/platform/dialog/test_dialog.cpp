// The framework tests' dialog.
#include "tests/platform/dialog/test_dialog.h"

namespace dialogtest {

using namespace platform;
using enum platform::ControlKind;

namespace {

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kBox = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kMultiLine = ES_MULTILINE | WS_VSCROLL | kBox;

constexpr ControlTemplate kControls[] = {
    {PushButton, kMappedButton, u"一", {5, 5, 40, 14}, kButton},
    {PushButton, kUnmappedButton, u"二", {50, 5, 40, 14}, kButton},
    {Label, -1, u"标签", {100, 8, 40, 8}, SS_LEFT | WS_GROUP},
    {Edit, kLineBox, u"", {5, 25, 80, 12}, kBox},
    {Edit, kPasswordBox, u"", {90, 25, 80, 12}, kBox | ES_PASSWORD},
    {Edit, kTypingBox, u"", {5, 42, 165, 40}, kMultiLine | ES_WANTRETURN},
    {Edit, kReadOnlyBox, u"", {5, 87, 165, 40}, kMultiLine | ES_READONLY},
};

} // namespace

const DialogTemplate kTestDialogTemplate {
    .id = 1,
    .caption = u"测试",
    .fontName = u"MS Shell Dlg",
    .fontPointSize = 9,
    .cx = 180,
    .cy = 135,
    .style = DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
    .exStyle = 0,
    .controls = kControls,
};

TestDialog::TestDialog() : CDialogEx(kTestDialogTemplate) { }

const MessageMapEntry TestDialog::messageMap[] = {
    OnWmSysCommand(&TestDialog::OnSysCommand),
    OnBnClicked(kMappedButton, &TestDialog::OnClickedMapped),
};

std::span<const MessageMapEntry> TestDialog::GetMessageMap() const
{
    return messageMap;
}

void TestDialog::DoDataExchange(CDataExchange *pDX)
{
    DDX_Text(pDX, kLineBox, m_strLine);
    DDX_Control(pDX, kReadOnlyBox, m_editReadOnly);
}

void TestDialog::OnSysCommand(UINT nID, LPARAM lParam)
{
    m_sysCommands.push_back(nID);
    CDialogEx::OnSysCommand(nID, lParam);
}

} // namespace dialogtest
