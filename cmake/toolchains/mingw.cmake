# SPDX-License-Identifier: MIT
# What Windows builds for TUNEPITCH_MINGW_TRIPLE share, whichever compiler
# (mingw-clang.cmake, mingw-gcc.cmake): the MinGW-w64 headers and
# libraries, binutils' resource compiler and objdump.  Programs run under
# wine in a fresh prefix inside the build folder, and link the runtime in,
# so that nothing but system DLLs need sit beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_RC_COMPILER ${TUNEPITCH_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP /usr/bin/${TUNEPITCH_MINGW_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${TUNEPITCH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(TUNEPITCH_MINGW_GCC_DIR /usr/lib/gcc/${TUNEPITCH_MINGW_TRIPLE}/12-posix)
# No time stamp in the PE header, so that a rebuild gives the same bytes.
set(TUNEPITCH_MINGW_LINK "-static -Wl,--no-insert-timestamp")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # Doubles still come back in st(0), as the convention says, but the code
    # around the calls works in SSE2 registers: as x87 code the test harness
    # would quiet the signaling NaNs it passes (raising invalid itself) and
    # compare MinGW's ldexp results unrounded, in 80 bits.
    set(TUNEPITCH_MINGW_FLAGS "-msse2 -mfpmath=sse")
else()
    set(TUNEPITCH_MINGW_FLAGS "")
endif()
# MinGW-w64's start-up code is linked into every DLL and program (ZPL 2.1,
# which asks for its notice beside the binaries).
set(TUNEPITCH_RUNTIME_NOTICE /usr/share/doc/mingw-w64-common/copyright)
set(TUNEPITCH_RUNTIME_NOTICE_NAME COPYING-MinGW-w64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
