# Asio, CLI11 and nlohmann-json are headers only, so a cross build can use the Debian packages'
# copies, but never through the whole of /usr/include, whose other headers are the build machine's.
# This gathers just those headers (and the two packages' CMake files, copied so that their prefix is
# this folder) in one folder that the cross build searches besides the target's own root.
set(host_root ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_root}/include ${host_root}/share/cmake)
foreach(header asio.hpp asio CLI nlohmann)
    if(EXISTS /usr/include/${header} AND NOT EXISTS ${host_root}/include/${header})
        file(CREATE_LINK /usr/include/${header} ${host_root}/include/${header} SYMBOLIC)
    endif()
endforeach()
foreach(package CLI11 nlohmann_json)
    if(EXISTS /usr/share/cmake/${package})
        file(COPY /usr/share/cmake/${package} DESTINATION ${host_root}/share/cmake)
    endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${host_root})
