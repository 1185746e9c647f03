// Dialog templates as the resource compiler would hold them: controls in tab order, positions in
// dialog units (x, y, width, height).
#include "res/dialog_templates.h"

#include "res/resource.h"
#include "res/version.h"

static_assert(IDI_APP_ICON == BRELVANE_APP_ICON_RESOURCE, "the icon's id in res/CMakeLists.txt");

namespace res {
namespace {

using namespace platform;
using enum platform::ControlKind;

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
constexpr DWORD kOneLine = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kMultiLine
    = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

constexpr ControlTemplate kMainControls[] = {
    {PushButton, IDC_CLEAR, u"清空", {259, 136, 50, 14}, kButton},
    {PushButton, IDC_CANCEL_BTN, u"取消", {259, 163, 50, 14}, kButton},
    {Label, IDC_STATIC, u"域名或IP", {7, 9, 29, 8}, kLabel},
    {Label, IDC_STATIC, u"PORT", {143, 9, 34, 8}, kLabel},
    {Edit, IDC_PORT, u"", {183, 7, 41, 13}, kOneLine},
    {Edit, IDC_FRAME, u"", {7, 46, 243, 46}, kMultiLine | ES_WANTRETURN},
    {Edit, IDC_REPLY, u"", {7, 133, 243, 46}, kMultiLine | ES_READONLY},
    {PushButton, IDC_CONNECT, u"连接", {259, 7, 50, 14}, kButton},
    {PushButton, IDC_HEARTBEAT, u"心跳", {259, 62, 50, 14}, kButton},
    {PushButton, IDC_LOCATE, u"定位", {150, 94, 50, 14}, kButton},
    {Edit, IDC_LONLAT, u"", {55, 95, 87, 13}, kOneLine},
    {Edit, IDC_IMEI, u"", {41, 28, 78, 12}, kOneLine},
    {Label, IDC_STATIC, u"IMEI", {7, 30, 22, 8}, kLabel},
    {PushButton, IDC_LOGIN, u"登录", {259, 47, 50, 14}, kButton},
    {Label, IDC_STATIC, u"预共享密钥", {143, 31, 35, 8}, kLabel},
    {Edit, IDC_PSK, u"", {183, 28, 41, 13}, kOneLine | ES_PASSWORD},
    {Label, IDC_STATIC, u"经纬度", {7, 98, 22, 8}, kLabel},
    {PushButton, IDC_CUSTOM, u"自定义", {259, 78, 50, 14}, kButton},
    {Label, IDC_STATIC, u"服务器应答内容：", {7, 122, 55, 8}, kLabel},
    {Edit, IDC_HOST, u"", {41, 7, 78, 12}, kOneLine},
};

constexpr ControlTemplate kAboutControls[] = {
    {Icon, IDC_STATIC, u"", {14, 14, 21, 20}, SS_ICON, IDI_APP_ICON},
    {Label, IDC_STATIC, u"Brelvane，版本 " BRELVANE_ABOUT_VERSION, {42, 14, 114, 8}, SS_LEFT},
    {Label, IDC_STATIC, u"GPS 定位终端协议测试工具", {42, 26, 114, 8}, SS_LEFT},
    {PushButton, IDOK, u"确定", {113, 41, 50, 14}, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
};

constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;

// Modeless, beside the main window: the intervals, where positions come from, reconnecting, and
// the run's state on two lines at the bottom.
constexpr ControlTemplate kTimedSendControls[] = {
    {Label, IDC_STATIC, u"心跳间隔(秒)", {7, 9, 50, 8}, kLabel},
    {Edit, IDC_HEARTBEAT_INTERVAL, u"", {60, 7, 40, 12}, kOneLine},
    {Label, IDC_STATIC, u"定位间隔(秒)", {7, 25, 50, 8}, kLabel},
    {Edit, IDC_POSITION_INTERVAL, u"", {60, 23, 40, 12}, kOneLine},
    {Label, IDC_STATIC, u"留空则不发送", {106, 17, 94, 8}, kLabel},
    {Label, IDC_STATIC, u"位置来源：", {7, 42, 60, 8}, kLabel},
    {PushButton, IDC_SOURCE_LONLAT, u"发送时经纬度框中的位置", {14, 53, 150, 10},
        kRadio | WS_GROUP | WS_TABSTOP},
    {PushButton, IDC_SOURCE_ROUTE, u"路线文件", {14, 67, 44, 10}, kRadio},
    {Edit, IDC_ROUTE_FILE, u"", {60, 66, 104, 12}, kOneLine | WS_GROUP},
    {PushButton, IDC_ROUTE_BROWSE, u"浏览...", {168, 65, 36, 14}, kButton},
    {PushButton, IDC_ROUTE_LOOP, u"循环", {60, 82, 40, 10}, kCheckBox},
    {PushButton, IDC_ROUTE_FOLLOW_TIME, u"按时间", {106, 82, 60, 10}, kCheckBox},
    {PushButton, IDC_AUTO_RECONNECT, u"断线后自动重连并登录", {7, 98, 150, 10}, kCheckBox},
    {PushButton, IDC_TIMED_START, u"开始", {100, 114, 50, 14}, kButton},
    {PushButton, IDC_TIMED_STOP, u"停止", {154, 114, 50, 14}, kButton},
    {Label, IDC_TIMED_STATUS, u"", {7, 134, 197, 18}, kLabel},
};

} // namespace

const DialogTemplate kMainDialogTemplate {
    .id = IDD_MAIN_DIALOG,
    .caption = u"KorrinGPS定位接口示例",
    .fontName = u"MS Shell Dlg",
    .fontPointSize = 9,
    .cx = 316,
    .cy = 186,
    .style = DS_SHELLFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
    .exStyle = WS_EX_APPWINDOW,
    .controls = kMainControls,
};

const DialogTemplate kAboutDialogTemplate {
    .id = IDD_ABOUT_DIALOG,
    .caption = u"关于 Brelvane",
    .fontName = u"MS Shell Dlg",
    .fontPointSize = 9,
    .cx = 170,
    .cy = 62,
    .style = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    .exStyle = 0,
    .controls = kAboutControls,
};

const DialogTemplate kTimedSendDialogTemplate {
    .id = IDD_TIMED_SEND_DIALOG,
    .caption = u"定时发送",
    .fontName = u"MS Shell Dlg",
    .fontPointSize = 9,
    .cx = 211,
    .cy = 158,
    .style = DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    .exStyle = 0,
    .controls = kTimedSendControls,
};

} // namespace res
