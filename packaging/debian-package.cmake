# `make package` / `cpack -G DEB`: one Debian package of everything
# `cmake --install` puts in place (the three programs, the menu entry, the
# icons, the licence), installed under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumeno-avmesh)
set(CPACK_PACKAGE_VENDOR Lumeno)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lumeno AVMESH Controller: routes video sources to displays on a managed switch")
set(CPACK_PACKAGE_DESCRIPTION
  "Desktop control panel for video-over-IP installations on one Cisco managed switch: routes sources to displays over the switch's Telnet CLI and watches its ports over SNMP v2c. Comes with lumeno-avmesh-setup for the installation settings and lumeno-switch-sim, a simulated switch for training.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build folder; the package carries lean programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)

set(LUMENO_PACKAGE_MAINTAINER "Lumeno AVMESH Controller developers" CACHE STRING
  "Maintainer field of the Debian package (an integrator puts their own name and address here)")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMENO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt, QCoro, the C++ runtime) are
# found by dpkg-shlibdeps (the web remote's HTTP server and WebSockets
# among them). What the QML engine loads at run time is not: the
# QML modules the screens import and the platform plugins that open a window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml, qml6-module-qtqml-workerscript, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")

include(CPack)
