# Folders land one by one, and the ones that need Qt are left out of a build without the window:
# add each named subfolder that has a CMakeLists.txt, skipping those matching UI_ONLY when the
# window is not built.
function(brelvane_add_folders)
    cmake_parse_arguments(ARG "" "UI_ONLY" "" ${ARGN})
    foreach(dir ${ARG_UNPARSED_ARGUMENTS})
        if(NOT BRELVANE_BUILD_UI AND ARG_UI_ONLY AND dir MATCHES "${ARG_UI_ONLY}")
            continue()
        endif()
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
