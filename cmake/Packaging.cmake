# Install rules and the Debian package. `cmake --install build [--prefix DIR]` lays out the program,
# its unit, its user and its documents under the prefix (every destination is relative to it, so
# nothing is written outside DIR); `cpack -G DEB` in the build folder makes the package of the same
# files under /usr.
include(GNUInstallDirs)

install(TARGETS tallyworks th-mkdemo th-fingersample RUNTIME DESTINATION bin)
# The program finds these from its own place (bin/../share/tallyhorn).
install(FILES ${CMAKE_SOURCE_DIR}/platform/ui/qt/fonts.conf ${CMAKE_SOURCE_DIR}/packaging/without-x.conf DESTINATION share/tallyhorn)
install(CODE "set(TALLYHORN_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/packaging/InstallUnit.cmake)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sysusers.conf DESTINATION lib/sysusers.d RENAME tallyhorn.conf)
# Debian's documents of a package: its copyright and its changelog (compressed, as policy asks).
set(TALLYHORN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${TALLYHORN_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${TALLYHORN_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(th_changelog ALL DEPENDS ${TALLYHORN_CHANGELOG_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${TALLYHORN_CHANGELOG_GZ} DESTINATION share/doc/tallyhorn)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/tallyhorn)
install(FILES ${CMAKE_SOURCE_DIR}/docs/OPERATOR.md DESTINATION share/doc/tallyhorn)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/README.md DESTINATION share/doc/tallyhorn RENAME packaging.md)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME tallyhorn)

# Debian's hardening flags (dpkg-buildflags, all of them: stack protector, FORTIFY, format checks,
# RELRO and BIND_NOW, control-flow protection) on every target of the build; optimisation and debug
# information stay the build type's.
option(TALLYHORN_DEBIAN_BUILDFLAGS "Build with Debian's hardening flags from dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
function(th_debian_buildflags)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    set(${kind} ${flags})
  endforeach()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
        target_compile_options(${t} PRIVATE ${CPPFLAGS} ${CXXFLAGS})
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
          target_link_options(${t} PRIVATE ${LDFLAGS})
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()
if(TALLYHORN_DEBIAN_BUILDFLAGS AND DPKG_BUILDFLAGS)
  # Once every target exists.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL th_debian_buildflags)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyhorn)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(TALLYHORN_MAINTAINER "Tallyhorn maintainers <tallyhorn@tallyhorn.example>" CACHE STRING
    "The package's Maintainer field: who answers for the package at the site that builds it")
set(CPACK_PACKAGE_CONTACT "${TALLYHORN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shop-floor attendance and production terminal")
# The synopsis is the summary above; this is the extended description (CPack indents it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tallyhorn runs one kiosk terminal of a greenhouse or packing operation:
workers identify by badge, number or fingerprint, walk a short keypad
dialogue and have their punches recorded in the operation's central
database (IBM DB2 through ODBC, or an embedded SQLite database). Every
punch is kept on the terminal's disk until the database has it.

The package holds the terminal program tallyworks, its systemd unit and
system user, the demo site maker th-mkdemo and th-fingersample.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs' symbol tables for crash reports are their exported (dynamic) ones, which stay.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from what the programs link; the rest is what they open at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core, fonts-liberation, fonts-wine, systemd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm
    ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
