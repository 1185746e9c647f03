# GoogleTest for the tests: the system's library in a native build. A cross build has no library
# for its target, so it compiles Debian's GoogleTest sources (package googletest) with its own
# compiler; the targets keep the names the system package gives them.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(BRELVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
if(NOT EXISTS ${BRELVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources at ${BRELVANE_GTEST_SOURCE_DIR}: install googletest")
endif()
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
# SYSTEM: its headers are outside our warning set, as the installed ones are.
add_subdirectory(${BRELVANE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
