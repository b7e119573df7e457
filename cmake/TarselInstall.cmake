# What `cmake --install` puts in place, and the Debian package CPack builds
# from it (`cpack -G DEB` in the build directory).
#
#   bin/tarsel, bin/tarsel-convert     the programs a user runs
#   libexec/tarsel/tarsel-command      the command processor stand-in, found
#                                      by tarsel from its own bin directory
#   share/man/man1/tarsel.1.gz, tarsel-convert.1.gz
#   bin/tarsel-web, share/man/man1/tarsel-web.1.gz   when cpp-httplib is found
#   share/doc/tarsel/copyright, changelog.gz
#
# The demo, the benchmark probe and the tests stay build tools.
install(TARGETS tarsel tarsel-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tarsel-command RUNTIME DESTINATION ${TARSEL_LIBEXEC_DIR})

# Manual pages and the changelog are installed compressed (gzip -9n: the
# same bytes on every build), as Debian's policy asks.
set(tarsel_manuals tarsel tarsel-convert)
if(TARGET tarsel-web)
  install(TARGETS tarsel-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND tarsel_manuals tarsel-web)
endif()
set(tarsel_compressed)
foreach(page ${tarsel_manuals})
  set(out ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/man/${page}.1 > ${out}
                     DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 VERBATIM)
  list(APPEND tarsel_compressed ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
add_custom_target(tarsel_compressed_docs ALL DEPENDS ${tarsel_compressed} ${changelog})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarsel)

set(CPACK_PACKAGE_NAME tarsel)
set(CPACK_PACKAGE_VENDOR "Tarsel")
# The maintainer named in the package (and in cmake/debian/changelog).
set(TARSEL_MAINTAINER "Tarsel maintainers <maintainers@users.noreply.c-seed-5dcc5e9e.example>"
    CACHE STRING "The Debian package's maintainer field")
set(CPACK_PACKAGE_CONTACT "${TARSEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARSEL_MAINTAINER}")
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
