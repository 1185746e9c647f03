# Adds each named subfolder. A folder without a CMakeLists.txt fails the configure: leaving it out
# would drop a library or a test suite without a word. Folders matching UI_ONLY are skipped, and
# need not exist, when the window is not built.
#
# A build for another system may take only some folders: BRELVANE_FOLDERS, when set, is a regular
# expression over each folder's path from the top ("platform/runtime", "tests/net"), and folders
# that do not match it are left out.
set(BRELVANE_FOLDERS "" CACHE STRING "Build only the folders whose path matches this expression")

function(brelvane_add_folders)
    cmake_parse_arguments(ARG "" "UI_ONLY" "" ${ARGN})
    foreach(dir ${ARG_UNPARSED_ARGUMENTS})
        if(NOT BRELVANE_BUILD_UI AND ARG_UI_ONLY AND dir MATCHES "${ARG_UI_ONLY}")
            continue()
        endif()
        file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
        if(BRELVANE_FOLDERS AND NOT path MATCHES "${BRELVANE_FOLDERS}")
            continue()
        endif()
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            message(FATAL_ERROR "folder ${dir} has no CMakeLists.txt in ${CMAKE_CURRENT_SOURCE_DIR}")
        endif()
        add_subdirectory(${dir})
    endforeach()
endfunction()
