# The wine prefix the cross build's tests run in (the toolchain file names it and its runner).
# Creating a prefix takes about 20 s and starting wine's services in it several more, longer than a
# test program's listing may take at build time; so before any test program is linked, one step
# creates the prefix if need be and starts wine there, which the runner then keeps up.
function(brelvane_wine_prefix_for_tests tests_dir)
    if(NOT BRELVANE_WINE OR NOT BRELVANE_WINEPREFIX)
        return()
    endif()
    # The window's tests and the installer's check need no display: once, when the prefix is made,
    # wine's display-less driver is chosen for it. The setting is read when wine's server starts, so
    # the server that wrote it is ended and waited out.
    set(display_less ${BRELVANE_WINEPREFIX}/brelvane-display-less.stamp)
    add_custom_command(
        OUTPUT ${display_less}
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} reg add "HKCU\\Software\\Wine\\Drivers"
                /v Graphics /d null /f
        COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${BRELVANE_WINEPREFIX} ${BRELVANE_WINESERVER} -k
        COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${BRELVANE_WINEPREFIX} ${BRELVANE_WINESERVER} -w
        COMMAND ${CMAKE_COMMAND} -E touch ${display_less}
        COMMENT "Making the tests' wine prefix, without a display"
        VERBATIM)
    add_custom_target(brelvane_wine_prefix
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
        DEPENDS ${display_less}
        COMMENT "Starting wine in the tests' prefix"
        VERBATIM)

    # Every test program under tests_dir, whichever folder added it.
    set(dirs ${tests_dir})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                add_dependencies(${target} brelvane_wine_prefix)
            endif()
        endforeach()
    endwhile()
endfunction()

# Listing a test program's tests under wine takes longer than GoogleTest's 5 s whenever wine's
# server has to start first, and more on a loaded machine; every listing here may take a minute.
function(gtest_discover_tests)
    _gtest_discover_tests(${ARGV} DISCOVERY_TIMEOUT 60)
endfunction()
