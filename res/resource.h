// Resource identifiers: dialogs, controls, strings, the system-menu commands and the icon.
#pragma once

// Dialogs.
inline constexpr int IDD_ABOUT_DIALOG = 100;
inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDD_TIMED_SEND_DIALOG = 103;

// Strings.
inline constexpr int IDS_ABOUT_MENU = 101;
inline constexpr int IDS_SOCKET_INIT_FAILED = 103;
inline constexpr int IDS_INSPECTOR_MENU = 104;
inline constexpr int IDS_TIMED_SEND_MENU = 105;
// The inspector's column titles, in column order.
inline constexpr int IDS_INSPECTOR_COLUMN_TIME = 200;
inline constexpr int IDS_INSPECTOR_COLUMN_DIRECTION = 201;
inline constexpr int IDS_INSPECTOR_COLUMN_TYPE = 202;
inline constexpr int IDS_INSPECTOR_COLUMN_LENGTH = 203;
inline constexpr int IDS_INSPECTOR_COLUMN_PARAM = 204;
inline constexpr int IDS_INSPECTOR_COLUMN_CHECK = 205;
inline constexpr int IDS_INSPECTOR_COLUMN_REQUEST = 206;
inline constexpr int IDS_INSPECTOR_COLUMN_ROUND_TRIP = 207;
inline constexpr int IDS_INSPECTOR_COLUMN_CONTENT = 208;

// Icons.
inline constexpr int IDI_APP_ICON = 128;

// System-menu commands; the low four bits belong to the window system.
inline constexpr unsigned int IDM_ABOUT = 0x0010;
inline constexpr unsigned int IDM_INSPECTOR = 0x0020;
inline constexpr unsigned int IDM_TIMED_SEND = 0x0030;

// Controls of the main dialog.
inline constexpr int IDC_CANCEL_BTN = 3;
inline constexpr int IDC_CONNECT = 4;
inline constexpr int IDC_HEARTBEAT = 5;
inline constexpr int IDC_LOCATE = 6;
inline constexpr int IDC_LOGIN = 7;
inline constexpr int IDC_CUSTOM = 8;
inline constexpr int IDC_PORT = 1001;
inline constexpr int IDC_FRAME = 1002;
inline constexpr int IDC_REPLY = 1003;
inline constexpr int IDC_PSK = 1004;
inline constexpr int IDC_CLEAR = 1005;
inline constexpr int IDC_LONLAT = 1006;
inline constexpr int IDC_IMEI = 1007;
inline constexpr int IDC_HOST = 1008;

// Controls of the 定时发送 dialog.
inline constexpr int IDC_HEARTBEAT_INTERVAL = 1101;
inline constexpr int IDC_POSITION_INTERVAL = 1102;
inline constexpr int IDC_SOURCE_LONLAT = 1103;
inline constexpr int IDC_SOURCE_ROUTE = 1104;
inline constexpr int IDC_ROUTE_FILE = 1105;
inline constexpr int IDC_ROUTE_BROWSE = 1106;
inline constexpr int IDC_ROUTE_LOOP = 1107;
inline constexpr int IDC_ROUTE_FOLLOW_TIME = 1108;
inline constexpr int IDC_AUTO_RECONNECT = 1109;
inline constexpr int IDC_TIMED_START = 1110;
inline constexpr int IDC_TIMED_STOP = 1111;
inline constexpr int IDC_TIMED_STATUS = 1112;

// Labels nobody addresses.
inline constexpr int IDC_STATIC = -1;
