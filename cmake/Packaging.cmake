# Install rules and the Debian package. `cmake --install build` lays out the program under the prefix
# (/opt/tallyhorn unless another is given) and the unit and user where systemd looks for them;
# `cpack -G DEB` in the build folder makes the package of the same files.
include(GNUInstallDirs)

set(TALLYHORN_UNIT_DIR /lib/systemd/system CACHE PATH "Where the systemd unit is installed")
set(TALLYHORN_SYSUSERS_DIR /usr/lib/sysusers.d CACHE PATH "Where the service's user is declared")

install(TARGETS tallyworks th-mkdemo th-fingersample RUNTIME DESTINATION bin)
# The program finds these from its own place (bin/../share/tallyhorn).
install(FILES ${CMAKE_SOURCE_DIR}/platform/ui/qt/fonts.conf ${CMAKE_SOURCE_DIR}/packaging/without-x.conf DESTINATION share/tallyhorn)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tallyworks.service DESTINATION ${TALLYHORN_UNIT_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sysusers.conf DESTINATION ${TALLYHORN_SYSUSERS_DIR} RENAME tallyhorn.conf)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyhorn)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Tallyhorn maintainers <tallyhorn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shop-floor attendance and production terminal")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/tallyhorn)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs' symbol tables for crash reports are their exported (dynamic) ones, which stay.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Library dependencies come from what the programs link; the rest is what they open at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core, fonts-liberation, fonts-wine, systemd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
