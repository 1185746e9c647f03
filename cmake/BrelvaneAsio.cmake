# Standalone Asio (Debian libasio-dev) for every target that speaks TCP from an event loop: the
# session engine and the reference server. Included by each folder that needs it.
include_guard(GLOBAL)
find_package(Threads REQUIRED)
find_path(BRELVANE_ASIO_INCLUDE_DIR asio.hpp REQUIRED)

add_library(brelvane_asio INTERFACE)
target_include_directories(brelvane_asio SYSTEM INTERFACE ${BRELVANE_ASIO_INCLUDE_DIR})
# Asio decides whether to use aligned_alloc from macros the standard library defines, so a file that
# includes Asio before any standard header would free with another function than the file that
# allocated. Deciding it here makes every file agree.
target_compile_definitions(brelvane_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
                                                   ASIO_DISABLE_STD_ALIGNED_ALLOC
                                                   $<$<BOOL:${WIN32}>:_WIN32_WINNT=0x0A00>)
target_link_libraries(brelvane_asio INTERFACE Threads::Threads $<$<BOOL:${WIN32}>:ws2_32 mswsock>)
# GCC warns that ThreadSanitizer does not model Asio's handler fences; our handlers of one object
# run on one thread, so the fences carry nothing TSan needs to see.
target_compile_options(brelvane_asio INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
