# `make package`: a .deb of whatever the install rules place, named brelvane and versioned by the
# project's VERSION (the number the About box shows). Its dependencies are computed from the
# installed programs by dpkg-shlibdeps, not typed here; the dissector only suggests tshark.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brelvane")
set(CPACK_PACKAGE_CONTACT "Brelvane developers <brelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GPS tracking terminal simulator for positioning servers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Brelvane plays a GPS tracking terminal against a positioning server: a window that logs in, "
    "sends heartbeats, positions and hand-typed frames and shows every byte, command-line tools "
    "for scripted terminals, load runs and a reference server, and a Wireshark dissector for the "
    "protocol.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's labels are Chinese; without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS tshark)
include(CPack)
