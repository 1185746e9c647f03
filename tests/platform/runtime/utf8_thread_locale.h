// Switches the calling thread's LC_CTYPE for a guard's lifetime, so the ANSI conversion can be
// tested under a given encoding whatever the environment: C.UTF-8, the way a Qt application on a
// UTF-8 desktop runs, or the plain C locale, which holds ASCII only.
#pragma once

#include <clocale>
#include <locale.h>

namespace testutil {

class ThreadCtypeLocale
{
public:
    explicit ThreadCtypeLocale(const char *name)
        : locale_(newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))),
          previous_(uselocale(locale_))
    { }
    ~ThreadCtypeLocale()
    {
        uselocale(previous_);
        freelocale(locale_);
    }
    ThreadCtypeLocale(const ThreadCtypeLocale &) = delete;
    ThreadCtypeLocale &operator=(const ThreadCtypeLocale &) = delete;

private:
    locale_t locale_;
    locale_t previous_;
};

class Utf8ThreadLocale : public ThreadCtypeLocale
{
public:
    Utf8ThreadLocale() : ThreadCtypeLocale("C.UTF-8") { }
};

class AsciiThreadLocale : public ThreadCtypeLocale
{
public:
    AsciiThreadLocale() : ThreadCtypeLocale("C") { }
};

} // namespace testutil
