// The system's own texts (a message box's 确定) come from its resources in the thread's user
// interface language, which is set here to the application's.
#include "platform/dialog/framework_translations.h"

#include "platform/dialog/win32/windows_api.h"

namespace platform {

bool LoadFrameworkTranslations(std::string_view language)
{
    if (language != "zh_CN")
        return false;
    const LANGID chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    return SetThreadUILanguage(chinese) == chinese;
}

} // namespace platform
