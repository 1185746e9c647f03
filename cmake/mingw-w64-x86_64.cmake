# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, for std::thread),
# run under wine. The runtime is linked statically, so each .exe runs on a bare Windows without
# the compiler's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRELVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRELVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRELVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRELVANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot only, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${BRELVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 installs its loader outside PATH. Every program runs in a wine prefix of this
# build's own, so a test run neither needs nor touches the user's ~/.wine.
find_program(BRELVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
find_program(BRELVANE_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)
set(BRELVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${BRELVANE_WINEPREFIX} BRELVANE_WINE=${BRELVANE_WINE}
    BRELVANE_WINESERVER=${BRELVANE_WINESERVER} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
