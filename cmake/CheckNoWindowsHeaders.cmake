# Fails when a Windows header reaches a header that the window's code (ui/, platform/dialog/)
# includes. <windows.h> defines MessageBox, LoadString, LoadIcon, TRUE and FALSE as macros, which
# would rename the window's own calls once it is built on Windows; Asio includes it there too.
# Such headers belong in .cpp files, in the Win32 backend's own headers (platform/dialog/win32/),
# which only its .cpp files include, or in platform/sockets/socket_calls.h, likewise.
#
# Fails too when a header of the dialog framework outside its Qt backend (platform/dialog/qt/), or a
# header of the window itself (ui/*.h), includes Qt: those are what the Windows build compiles.
#
# Run as: cmake -DSOURCE_DIR=<repo> -P CheckNoWindowsHeaders.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not set")
endif()
set(forbidden "^(windows|winsock|winsock2|ws2tcpip|windef|winbase|winuser|wingdi|winnt|bcrypt|asio)(\\.h|\\.hpp|/)")

file(GLOB_RECURSE window_files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/ui/*.h ${SOURCE_DIR}/ui/*.cpp
    ${SOURCE_DIR}/platform/dialog/*.h ${SOURCE_DIR}/platform/dialog/*.cpp)
if(NOT window_files)
    message(STATUS "no window code in this tree")
    return()
endif()

# Every header of ours reached from the window's files, and who includes it first.
set(queue ${window_files})
set(seen ${window_files})
set(faults "")
while(queue)
    list(POP_FRONT queue file)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" name "${line}")
        string(TOLOWER "${name}" lower)
        # A window .cpp file may include what it likes; what a header brings, every includer gets.
        if(lower MATCHES "${forbidden}" AND file MATCHES "\\.h$"
           AND NOT file MATCHES "^platform/dialog/win32/")
            string(APPEND faults "  ${file} includes <${name}>\n")
        endif()
        if(name MATCHES "^Q" AND file MATCHES "^(platform/dialog/[^/]+|ui/[^/]+|platform/dialog/win32/.+)\\.h$")
            string(APPEND faults "  ${file} includes <${name}>\n")
        endif()
        get_filename_component(dir ${file} DIRECTORY)
        foreach(candidate ${name} ${dir}/${name})
            if(EXISTS ${SOURCE_DIR}/${candidate} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${candidate})
                file(RELATIVE_PATH candidate ${SOURCE_DIR} ${SOURCE_DIR}/${candidate})
                if(NOT candidate IN_LIST seen)
                    list(APPEND seen ${candidate})
                    list(APPEND queue ${candidate})
                endif()
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

list(LENGTH seen count)
if(faults)
    message(FATAL_ERROR "Windows or Qt headers reach the window's shared code:\n${faults}")
endif()
message(STATUS "${count} files of the window's code and what they include: no Windows header, and no Qt in the shared headers")
