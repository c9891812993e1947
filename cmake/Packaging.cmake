# Installing the five programs with their manual pages, and the Debian
# package built from that install by CPack (`cpack -G DEB` in the build tree,
# or the `package` target). The demo generator and the test binaries are not
# installed: they are build tools, not part of what users run.

include(GNUInstallDirs)

set(KV_PROGRAMS kvlist kvpull tilelist kvshow kvexport)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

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

# Bash completion, found by bash-completion under each program's name: one
# script, and a link to it named after every program. (A new program in
# KV_PROGRAMS gets its link here; the script names what it takes.)
if(NOT WIN32)
  set(kv_completions ${CMAKE_BINARY_DIR}/completions)
  configure_file(${CMAKE_SOURCE_DIR}/completion/korvane-tools.bash
                 ${kv_completions}/korvane-tools COPYONLY)
  set(kv_completion_files ${kv_completions}/korvane-tools)
  foreach(program IN LISTS KV_PROGRAMS)
    file(CREATE_LINK korvane-tools ${kv_completions}/${program} SYMBOLIC)
    list(APPEND kv_completion_files ${kv_completions}/${program})
  endforeach()
  install(FILES ${kv_completion_files}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          COMPONENT programs)
endif()

# The licence goes with every install. The Debian package carries it as its
# copyright file instead (Debian keeps licence texts there and nowhere else),
# with the changelog a native package has; neither is part of a plain install.
set(KV_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvane-tools)
set(KV_MAINTAINER "Korvane tools authors <korvane-tools@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"name <address>\"")
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${KV_DOCDIR} COMPONENT licence)

# copyright in Debian's machine-readable format, its notice and text taken
# from LICENSE ("Expat" is that format's name for this MIT text)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE kv_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" kv_match "${kv_licence}")
set(KV_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" kv_licence "${kv_licence}")
string(REGEX REPLACE "\n+$" "" kv_licence "${kv_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" kv_licence "${kv_licence}")
string(REGEX REPLACE "\n" "\n " KV_LICENCE_TEXT " ${kv_licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
# The changelog entry of this version, dated when the build was configured
# (or at SOURCE_DATE_EPOCH, for a reproducible package).
string(TIMESTAMP KV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(kv_debian_docs ${CMAKE_BINARY_DIR}/debian/copyright)
if(KV_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
                     COMMAND ${KV_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/debian/changelog
                             > ${CMAKE_BINARY_DIR}/debian/changelog.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
                     COMMENT "Compressing the Debian changelog"
                     VERBATIM)
  list(APPEND kv_debian_docs ${CMAKE_BINARY_DIR}/debian/changelog.gz)
endif()
add_custom_target(debian_docs ALL DEPENDS ${kv_debian_docs})
install(FILES ${kv_debian_docs} DESTINATION ${KV_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)

# The Debian package: one package holding only the `programs` and `debian`
# components, so that an install rule added elsewhere cannot slip into it
# unnoticed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane tools authors")
set(CPACK_PACKAGE_CONTACT ${KV_MAINTAINER})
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

set(CPACK_COMPONENTS_ALL programs debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)  # games is for packages that hold a game
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out by dpkg-shlibdeps from the binaries themselves, so it
# names SDL2's library exactly when kvshow was linked against it. (A
# sanitizer build adds the sanitizer run-time libraries, rightly.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kvshow loads SDL2 only when it opens a window, so no binary names it: the
# window is recommended, not required. Without SDL2, kvshow uses the terminal.
if(KV_WITH_SDL)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0 (>= 2.0.12)")
endif()

include(CPack)
