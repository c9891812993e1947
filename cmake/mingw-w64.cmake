# Cross-compiling for 64-bit Windows with Debian's MinGW-w64:
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake && cmake --build build-win
#
# The -posix compilers: their C++ library has std::thread and std::mutex,
# which GoogleTest needs. Everything is linked statically, so no .exe asks
# for libwinpthread-1.dll, libstdc++-6.dll or any other MinGW DLL. Libraries
# and packages are looked for only under MinGW's own tree, so that no Linux
# library can slip into a Windows program. Wine, where it is there, runs the
# .exe files the build itself needs to run (the demo archive's generator,
# the test list) and the tests, in a prefix of the build tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KV_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${KV_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KV_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KV_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# find_package(ZLIB) and its like take the static archive, not the DLL's import library
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config for MinGW's tree alone. Debian's wrapper (mingw-w64-tools) does
# exactly this; without it the plain pkg-config is kept to the same tree.
find_program(PKG_CONFIG_EXECUTABLE NAMES ${KV_MINGW_TRIPLET}-pkg-config)
if(NOT PKG_CONFIG_EXECUTABLE)
  find_program(PKG_CONFIG_EXECUTABLE NAMES pkg-config pkgconf)
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${KV_MINGW_TRIPLET}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Wine: the 64-bit loader itself (Debian's wine script would warn on every
# run that the 32-bit one is missing) and its server.
find_program(KV_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KV_WINE NAMES wine64 wine)
find_program(KV_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KV_WINESERVER NAMES wineserver64 wineserver)
if(KV_WINE AND KV_WINESERVER)
  # The prefix lives in the build tree, never in the user's home; WINEDEBUG
  # keeps Wine's own notes off the programs' standard error.
  set(KV_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  set(KV_WINEPREFIX_WINDOW ${CMAKE_BINARY_DIR}/wine-window)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${KV_WINEPREFIX} WINEDEBUG=-all ${KV_WINE})
endif()
