# CMake toolchain for the Windows build: 64-bit Windows programs made with
# Debian's mingw-w64 cross compilers. The posix flavour of the compilers is
# the one whose C++ library has std::thread, which the reader's threads use.
# The libraries the programs need for Windows (SDL2, libpng, giflib, zlib)
# are looked for only under ARMPLOT_WINDOWS_DEPS (tools/build-windows.sh
# builds them there), never among the Linux ones of the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

if(NOT ARMPLOT_WINDOWS_DEPS AND DEFINED ENV{ARMPLOT_WINDOWS_DEPS})
  set(ARMPLOT_WINDOWS_DEPS $ENV{ARMPLOT_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARMPLOT_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${ARMPLOT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests that run a built program run it under wine.
find_program(ARMPLOT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(ARMPLOT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARMPLOT_WINE})
endif()
# Windows' C library has no gettext: the programs speak German there
# (platform/sys/nointl/libintl.h).
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/../platform/sys/nointl)
