# The Windows package: `cpack -G ZIP` (or the `package` target) in the
# Windows build makes korvane-tools-VERSION-win64.zip, one folder holding
# every program's .exe, the README, the licence and the manual pages as
# HTML (mandoc renders them; a .1.gz page is no use on Windows).

install(TARGETS ${KV_PROGRAMS} RUNTIME DESTINATION . COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION . COMPONENT programs)
foreach(licence LICENSE LICENSE.txt COPYING)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${licence})
    install(FILES ${CMAKE_SOURCE_DIR}/${licence} DESTINATION . COMPONENT programs)
  endif()
endforeach()

find_program(KV_MANDOC mandoc)
if(KV_MANDOC)
  set(kv_pages)
  foreach(program IN LISTS KV_PROGRAMS)
    set(page ${CMAKE_SOURCE_DIR}/docs/${program}.1)
    set(html ${CMAKE_BINARY_DIR}/manual/${program}.html)
    add_custom_command(OUTPUT ${html}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
                       COMMAND ${KV_MANDOC} -T html -O man=%N.html ${page} > ${html}
                       DEPENDS ${page}
                       COMMENT "Rendering the manual page ${program}.1 as HTML"
                       VERBATIM)
    list(APPEND kv_pages ${html})
  endforeach()
  add_custom_target(manual_html ALL DEPENDS ${kv_pages})
  install(FILES ${kv_pages} DESTINATION manual COMPONENT programs)
else()
  message(STATUS "mandoc not found: the Windows package will have no manual pages")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvane-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane tools developers")
set(CPACK_PACKAGE_FILE_NAME korvane-tools-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL programs)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
