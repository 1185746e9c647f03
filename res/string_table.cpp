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
