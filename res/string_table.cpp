// The program's strings by id.
#include "res/string_table.h"

#include "res/resource.h"

namespace res {
namespace {

struct StringEntry
{
    int id;
    std::u16string_view text;
};

constexpr StringEntry kStrings[] = {
    {IDS_ABOUT_MENU, u"关于 Brelvane(&A)..."},
    {IDS_SOCKET_INIT_FAILED, u"Windows 套接字初始化失败。"},
    {IDS_INSPECTOR_MENU, u"协议解析(&P)..."},
    {IDS_INSPECTOR_COLUMN_TIME, u"时间"},
    {IDS_INSPECTOR_COLUMN_DIRECTION, u"方向"},
    {IDS_INSPECTOR_COLUMN_TYPE, u"类型"},
    {IDS_INSPECTOR_COLUMN_LENGTH, u"长度"},
    {IDS_INSPECTOR_COLUMN_PARAM, u"参数"},
    {IDS_INSPECTOR_COLUMN_CHECK, u"校验"},
    {IDS_INSPECTOR_COLUMN_REQUEST, u"请求"},
    {IDS_INSPECTOR_COLUMN_ROUND_TRIP, u"往返"},
    {IDS_INSPECTOR_COLUMN_CONTENT, u"内容"},
    {IDS_TIMED_SEND_MENU, u"定时发送(&T)..."},
};

} // namespace

std::u16string_view LoadString(int id)
{
    for (const StringEntry &entry : kStrings) {
        if (entry.id == id)
            return entry.text;
    }
    return {};
}

} // namespace res
