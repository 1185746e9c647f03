// Every target runs under a UTF-8 locale, as the program does on a UTF-8 desktop, so that wide
// text reaches the multibyte conversion.
#include <clocale>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}
