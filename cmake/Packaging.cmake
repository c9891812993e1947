# Installing the five programs with their manual pages, and the Debian
# package built from that install by CPack (`cpack -G DEB` in the build tree,
# or the `package` target). The demo generator and the test binaries are not
# installed: they are build tools, not part of what users run.

include(GNUInstallDirs)

set(KV_PROGRAMS kvlist kvpull tilelist kvshow kvexport)

install(TARGETS ${KV_PROGRAMS}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT programs)

# Pages are installed gzip-compressed, as Debian expects and man(1) reads
# everywhere; -n keeps the name and time out of the header so that the same
# page always gives the same bytes. Without gzip they go in as they are.
find_program(KV_GZIP gzip)
set(kv_pages)
foreach(program IN LISTS KV_PROGRAMS)
  set(page ${CMAKE_SOURCE_DIR}/docs/${program}.1)
  if(KV_GZIP)
    set(compressed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                       COMMAND ${KV_GZIP} -9 -n -c ${page} > ${compressed}
                       DEPENDS ${page}
                       COMMENT "Compressing the manual page ${program}.1"
                       VERBATIM)
    list(APPEND kv_pages ${compressed})
  else()
    list(APPEND kv_pages ${page})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${kv_pages})
install(FILES ${kv_pages}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT programs)

# The Debian package: one package holding only the `programs` component, so
# that an install rule added elsewhere cannot slip into it unnoticed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane tools developers")
set(CPACK_PACKAGE_CONTACT "Korvane tools developers <korvane-tools@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tools for looking into the data files of the game Korvane")
set(CPACK_PACKAGE_DESCRIPTION
    "Five command-line programs for the group archives and tile files of the
game Korvane: kvlist lists an archive's directory, kvpull copies one item
out of it, tilelist lists a tile file's header and tables, kvshow shows
every tile of an archive on a 320 x 200, 256-colour screen, in a window or
in the terminal, saving tiles as HSI raw images on request, and kvexport
writes every tile as a PNG image, with an index and contact sheets.")
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL programs)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out by dpkg-shlibdeps from the binaries themselves, so it
# names SDL2's library exactly when kvshow was linked against it. (A
# sanitizer build adds the sanitizer run-time libraries, rightly.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
