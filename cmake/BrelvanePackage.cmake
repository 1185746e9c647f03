# `make package`: two .deb files of whatever the install rules place, versioned by the project's
# VERSION (the number the About box shows). `brelvane-tools` holds what needs no display: the
# command-line programs, their man pages and the Wireshark dissector. `brelvane` holds the window
# with its menu entry and icons, and depends on `brelvane-tools` of the same version, so
# installing `brelvane` still brings everything. The split is what lets a server or a container
# image take the tools without Qt. Dependencies are computed per package from its programs by
# dpkg-shlibdeps, not typed here. CPack gives both packages the one summary line below; their
# descriptions tell them apart.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brelvane")
set(CPACK_PACKAGE_CONTACT "Brelvane developers <brelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GPS tracking terminal simulator for positioning servers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools)
if(TARGET brelvane)
    list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_WINDOW_DEPENDS tools)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME brelvane-tools)
string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
    "The command-line tools, which need no display: brelvane-cli for scripted terminals, "
    "brelvane-load for load runs with latency reports, the reference server brelvane-server, "
    "brelvane-probe for a server's conformance scenarios and check-aware fuzzing, their man pages, and a Wireshark dissector for the protocol. The window is in the package "
    "brelvane.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS tshark)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME brelvane)
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "Brelvane plays a GPS tracking terminal against a positioning server: a window that logs in, "
    "sends heartbeats, positions and hand-typed frames and shows every byte. It depends on "
    "brelvane-tools, which brings the command-line tools and the Wireshark dissector.")
# The window's labels are Chinese; without a CJK font they show as boxes.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
