# Installs the unit under the install-time prefix, naming the program where that prefix puts it:
# `cmake --install --prefix DIR` writes DIR/lib/systemd/system/tallyworks.service, the package
# /usr/lib/systemd/system/tallyworks.service.
set(TALLYHORN_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
set(TALLYHORN_DOCDIR "${CMAKE_INSTALL_PREFIX}/share/doc/tallyhorn")
set(unit "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/tallyworks.service")
message(STATUS "Installing: ${unit}")
configure_file("${TALLYHORN_SOURCE_DIR}/packaging/tallyworks.service.in" "${unit}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit}")
