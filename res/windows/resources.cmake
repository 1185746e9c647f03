# The Windows resources every program with a window carries: the icon (an .ico packed from the
# painted sizes; the largest stays PNG, as Windows keeps it), the manifest and the version. They
# are compiled once into an object file that each program linking brelvane_res takes whole: a
# resource in a static library would be left out by the linker, which only takes what is called.
# Included by res/CMakeLists.txt, whose painted pictures it packs.
find_program(BRELVANE_ICOTOOL icotool REQUIRED)
set(windows_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)

set(ico_file ${windows_dir}/brelvane.ico)
set(small_icons ${icon_files})
list(FILTER small_icons EXCLUDE REGEX "_256\\.png$")
add_custom_command(
    OUTPUT ${ico_file}
    COMMAND ${BRELVANE_ICOTOOL} -c -o ${ico_file} ${small_icons} -r ${icon_dir}/app_icon_256.png
    DEPENDS ${icon_files}
    COMMENT "Packing the application icon"
    VERBATIM
)

set(ICON_FILE ${ico_file})
set(APP_ICON_ID ${app_icon_id})
set(MANIFEST_FILE ${windows_dir}/brelvane.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/brelvane.manifest ${MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/brelvane.rc.in ${windows_dir}/brelvane.rc @ONLY)

set(resource_object ${windows_dir}/brelvane_resources.o)
add_custom_command(
    OUTPUT ${resource_object}
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${windows_dir}/brelvane.rc
            -o ${resource_object}
    DEPENDS ${windows_dir}/brelvane.rc ${ico_file} ${MANIFEST_FILE}
    COMMENT "Compiling the Windows resources"
    VERBATIM
)
add_custom_target(brelvane_windows_resources DEPENDS ${resource_object})
add_dependencies(brelvane_res brelvane_windows_resources)
target_link_libraries(brelvane_res INTERFACE ${resource_object})
set_property(TARGET brelvane_res APPEND PROPERTY INTERFACE_LINK_DEPENDS ${resource_object})
