# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# `make package` / `cpack -G DEB`: one Debian package of everything
# `cmake --install` puts in place (the three programs, the menu entry, the
# icons, the manual pages, the AppStream metainfo, the copyright statement
# and the changelog), installed under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumeno-avmesh)
set(CPACK_PACKAGE_VENDOR Lumeno)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "routes video sources to displays on a managed switch")
# Lines of at most 80 characters: Debian shows the description as it is.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Lumeno AVMESH Controller is a desktop control panel for video-over-IP"
  "installations on one Cisco managed switch (CBS250, CBS350 or C1200). It routes"
  "sources to displays over the switch's Telnet CLI and watches its ports over"
  "SNMP v2c."
  ""
  "Comes with lumeno-avmesh-setup for the installation settings and"
  "lumeno-switch-sim, a simulated switch for training.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build folder; the package carries lean programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)

# Both are set in packaging/CMakeLists.txt, which writes them into the changelog too.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMENO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${LUMENO_PACKAGE_REVISION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt, QCoro, the C++ runtime) are
# found by dpkg-shlibdeps (the web remote's HTTP server and WebSockets
# among them). What the QML engine loads at run time is not: the
# QML modules the screens import and the platform plugins that open a window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick-virtualkeyboard, qt6-virtualkeyboard-plugin, qml6-module-qt-labs-folderlistmodel, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")

include(CPack)
