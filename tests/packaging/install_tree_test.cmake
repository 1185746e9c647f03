# Installs the build into a staging folder with DESTDIR and a prefix of its own, then checks the
# tree the way a desktop, man and Wireshark would use it: nothing lands outside DESTDIR/prefix,
# the desktop entry validates and names a program and an icon that are there, every painted icon
# size sits in the folder of its size, each tool has a man page, and the dissector is in the
# folder Wireshark reads.
set(stage ${WORK_DIR}/stage)
set(prefix /opt/brelvane)
set(root ${stage}${prefix})
string(REPLACE "," ";" PROGRAM_FILES "${PROGRAM_FILES}")
string(REPLACE "," ";" MAN_PAGE_TOOLS "${MAN_PAGE_TOOLS}")

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
foreach(file IN LISTS installed)
    if(NOT "/${file}" MATCHES "^${prefix}/")
        fail("installed outside the prefix: /${file}")
    endif()
endforeach()

foreach(program IN LISTS PROGRAM_FILES)
    if(NOT EXISTS ${root}/bin/${program} OR IS_DIRECTORY ${root}/bin/${program})
        fail("no program bin/${program}")
    endif()
endforeach()
foreach(tool IN LISTS MAN_PAGE_TOOLS)
    set(page ${root}/share/man/man1/${tool}.1.gz)
    if(NOT EXISTS ${page})
        fail("no man page for ${tool}")
        continue()
    endif()
    execute_process(COMMAND gzip -dc ${page} OUTPUT_VARIABLE roff RESULT_VARIABLE result)
    # help2man writes each option of --help as roff, dashes escaped.
    if(NOT result EQUAL 0 OR NOT roff MATCHES "\\\\-\\\\-help")
        fail("man page of ${tool} lists no options")
    endif()
endforeach()

# Reads the big-endian 32-bit number at a byte offset of a hex dump.
function(read_be32 hex offset out)
    math(EXPR at "${offset} * 2")
    string(SUBSTRING "${hex}" ${at} 8 digits)
    math(EXPR value "0x${digits}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

if(DESKTOP_ENTRY)
    set(entry ${root}/share/applications/brelvane.desktop)
    if(NOT EXISTS ${entry})
        fail("no desktop entry")
    else()
        if(DESKTOP_FILE_VALIDATE)
            execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                fail("desktop entry does not validate: ${out}")
            endif()
        endif()
        file(STRINGS ${entry} exec REGEX "^Exec=")
        file(STRINGS ${entry} icon REGEX "^Icon=")
        string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
        string(REGEX REPLACE "^Icon=" "" icon "${icon}")
        if(NOT EXISTS ${root}/bin/${exec})
            fail("desktop entry runs '${exec}', which is not installed")
        endif()
        set(sizes_found 0)
        foreach(size 16 32 48 64 128 256)
            set(png ${root}/share/icons/hicolor/${size}x${size}/apps/${icon}.png)
            if(NOT EXISTS ${png})
                fail("no ${size}x${size} icon '${icon}'")
                continue()
            endif()
            # PNG: 8-byte signature, then the IHDR chunk whose width and height start at byte 16.
            file(READ ${png} header LIMIT 24 HEX)
            read_be32("${header}" 16 width)
            read_be32("${header}" 20 height)
            if(NOT header MATCHES "^89504e470d0a1a0a" OR NOT width EQUAL size
                OR NOT height EQUAL size)
                fail("icon in ${size}x${size} is not a ${size}x${size} PNG")
            endif()
        endforeach()
    endif()
endif()

if(LUA_DIR)
    if(IS_ABSOLUTE ${LUA_DIR})
        set(lua ${stage}${LUA_DIR}/brelvane.lua)
    else()
        set(lua ${root}/${LUA_DIR}/brelvane.lua)
    endif()
    if(NOT EXISTS ${lua})
        fail("dissector not in ${LUA_DIR}")
    else()
        file(SHA256 ${lua} installed_hash)
        file(SHA256 ${LUA_SOURCE} source_hash)
        if(NOT installed_hash STREQUAL source_hash)
            fail("installed dissector differs from contrib/wireshark/brelvane.lua")
        endif()
    endif()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
    message(FATAL_ERROR "the installed tree is wrong:${failures}")
endif()
