# What the Windows build adds: the manifest in every program, and the Wine
# prefix in which the build and the tests run .exe files (under Wine, when
# cross-compiling). Included last, when every target is known.

# UTF-8 as the programs' code page (names typed reach them intact) and DPI
# awareness, in every program and every test program.
set(KV_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/program.manifest)
configure_file(${CMAKE_SOURCE_DIR}/cmake/program.rc.in ${CMAKE_BINARY_DIR}/program.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/program.rc PROPERTIES OBJECT_DEPENDS ${KV_MANIFEST})
set(kv_executables ${KV_PROGRAMS})
if(KV_TESTS)
  get_property(kv_test_targets DIRECTORY ${CMAKE_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS kv_test_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND kv_executables ${target})
    endif()
  endforeach()
endif()
foreach(target IN LISTS kv_executables)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/program.rc)
endforeach()

if(NOT CMAKE_CROSSCOMPILING)
  return()  # a build on Windows itself runs its programs as they are
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Wine not found: the programs are built, but not the demo archive nor the test list")
  return()
endif()

# The prefix, made once per build tree before anything runs under Wine. Its
# first start is slow; later runs find it ready. Without a display, and
# without the installers for .NET and Internet Explorer's engine, which
# would otherwise ask about themselves in a dialog. The server is waited
# for, so that the registry is on disk when the prefix counts as ready.
#
# The window's test gets a prefix of its own (hard links to this one, no
# second copy): a prefix's server gives all its programs the display of
# the first, and the other tests run with none.
set(kv_wine_ready ${KV_WINEPREFIX}/.ready)
set(kv_wine_env ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    WINEPREFIX=${KV_WINEPREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
set(kv_commands
    COMMAND ${kv_wine_env} ${KV_WINE} wineboot --init
    COMMAND ${kv_wine_env} ${KV_WINESERVER} --wait)
if(CMAKE_HOST_UNIX)
  list(APPEND kv_commands
       COMMAND ${CMAKE_COMMAND} -E rm -rf ${KV_WINEPREFIX_WINDOW}
       COMMAND cp -al ${KV_WINEPREFIX} ${KV_WINEPREFIX_WINDOW})
endif()
add_custom_command(OUTPUT ${kv_wine_ready}
                   ${kv_commands}
                   COMMAND ${CMAKE_COMMAND} -E touch ${kv_wine_ready}
                   COMMENT "Setting up the Wine prefix ${KV_WINEPREFIX}"
                   VERBATIM)
add_custom_target(wine_prefix DEPENDS ${kv_wine_ready})

# Whatever the build runs under Wine waits for it: the demo archive, and
# the test list that each test program gives once it is linked.
add_dependencies(demo_archive wine_prefix)
foreach(target IN LISTS kv_test_targets)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    add_dependencies(${target} wine_prefix)
  endif()
endforeach()
