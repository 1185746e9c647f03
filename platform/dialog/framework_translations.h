// The framework's own texts (message-box buttons, the edit boxes' context menus) in the language of
// the application rather than of the user's locale: a Chinese program on the system this tool
// follows shows 确定 on its boxes whatever the desktop's language.
#pragma once

#include <string_view>

namespace platform {

// Installs Qt's translations for language (for example "zh_CN") from Qt's translations folder into
// the running application, once; later calls for the same language do nothing. Returns whether
// they are installed (false without an application or without the file, when Qt's English stays).
bool LoadFrameworkTranslations(std::string_view language);

} // namespace platform
