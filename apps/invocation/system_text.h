// The system's own texts (an error's message, which the C library writes in the locale's
// encoding: GB18030 under LANG=zh_CN.GB18030) as UTF-8, the one encoding the tools write. A JSON
// line must be UTF-8 whatever the locale, and a human line should not mix two encodings.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace invocation {

// Text in the calling thread's locale encoding (the ANSI code page on Windows) as UTF-8; a byte
// that is no character there becomes U+FFFD.
std::string LocaleTextToUtf8(std::string_view text);

// The error's message as UTF-8.
std::string SystemErrorText(const std::error_code &code);

} // namespace invocation
