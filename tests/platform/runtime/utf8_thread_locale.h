// Switches the calling thread to a UTF-8 LC_CTYPE for the guard's lifetime, the way a Qt
// application on a UTF-8 desktop runs, so the ANSI conversion can be tested on non-ASCII text.
#pragma once

#include <clocale>
#include <locale.h>

namespace testutil {

class Utf8ThreadLocale
{
public:
    Utf8ThreadLocale()
        : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))),
          previous_(uselocale(locale_))
    { }
    ~Utf8ThreadLocale()
    {
        uselocale(previous_);
        freelocale(locale_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale &) = delete;
    Utf8ThreadLocale &operator=(const Utf8ThreadLocale &) = delete;

private:
    locale_t locale_;
    locale_t previous_;
};

} // namespace testutil
