# What `cmake --install` puts in place, and the Debian package CPack builds
# from it (`cpack -G DEB` in the build directory).
#
#   bin/tarsel, bin/tarsel-convert     the programs a user runs
#   libexec/tarsel/tarsel-command      the command processor stand-in, found
#                                      by tarsel from its own bin directory
#   share/man/man1/tarsel.1, tarsel-convert.1
#   bin/tarsel-web, share/man/man1/tarsel-web.1   when cpp-httplib is found
#
# The demo, the benchmark probe and the tests stay build tools.
install(TARGETS tarsel tarsel-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tarsel-command RUNTIME DESTINATION ${TARSEL_LIBEXEC_DIR})
if(TARGET tarsel-web)
  install(TARGETS tarsel-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/tarsel-web.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/man/tarsel.1 ${PROJECT_SOURCE_DIR}/man/tarsel-convert.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME tarsel)
set(CPACK_PACKAGE_VENDOR "Tarsel")
set(CPACK_PACKAGE_CONTACT "Tarsel maintainers <tarsel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode browser for a catalogue of software products on disc")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tarsel shows the dBASE III catalogue that ships on a disc beside a library of\n"
       "software products, looks inside their zip archives and copies them, and writes\n"
       "reports and conversions of the catalogue. tarsel-convert writes dBASE-family\n"
       "tables as CSV, JSON Lines, SQLite or the catalogue's ASCII forms. tarsel-web\n"
       "serves the catalogue and its archives read-only to web browsers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# unzip unpacks the archives at run time; the shared libraries the programs
# link (the C++ runtime, SQLite) are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unzip")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
