# The folder Wireshark reads global Lua plugins from, as tshark reports it ("Global Lua Plugins" in
# `tshark -G folders`), made relative to Wireshark's prefix (the folder above its program folder)
# so it can be installed under any prefix. Debian's folder on x86_64 is the fallback when there is
# no tshark to ask, or when cross-compiling.
function(brelvane_wireshark_lua_folder out)
    set(global_lua /usr/lib/x86_64-linux-gnu/wireshark/plugins)
    set(program_dir /usr/bin)
    find_program(BRELVANE_TSHARK tshark)
    if(BRELVANE_TSHARK AND NOT CMAKE_CROSSCOMPILING)
        # HOME points nowhere useful so a user's own preferences cannot change the answer.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env HOME=${CMAKE_CURRENT_BINARY_DIR}
                    ${BRELVANE_TSHARK} -G folders
            OUTPUT_VARIABLE folders
            ERROR_QUIET
            RESULT_VARIABLE result
            TIMEOUT 60
        )
        if(result EQUAL 0 AND folders MATCHES "Global Lua Plugins:[ \t]*([^\n]+)")
            string(STRIP "${CMAKE_MATCH_1}" global_lua)
            if(folders MATCHES "\nProgram:[ \t]*([^\n]+)")
                string(STRIP "${CMAKE_MATCH_1}" program_dir)
            endif()
        else()
            message(STATUS "tshark -G folders named no Lua folder; using ${global_lua}")
        endif()
    endif()

    cmake_path(GET program_dir PARENT_PATH prefix)
    cmake_path(IS_PREFIX prefix "${global_lua}" NORMALIZE under_prefix)
    if(under_prefix)
        cmake_path(RELATIVE_PATH global_lua BASE_DIRECTORY "${prefix}")
    endif()
    set(${out} ${global_lua} PARENT_SCOPE)
endfunction()
