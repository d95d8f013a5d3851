# SPDX-License-Identifier: MIT
# Windows DLLs and programs for TUNEPITCH_MINGW_TRIPLE by Debian's clang and
# lld, on the MinGW-w64 headers and libraries (and GCC's libstdc++ for the
# tests).  clang gives thread_local variables the native TLS of the PE
# format; MinGW's GCC emulates them through winpthread, which loses a TLS
# index, heap and handles each time a host unloads the DLL.  Programs run
# under wine in a fresh prefix inside the build folder, and link the
# runtime in, so that nothing but system DLLs need sit beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TUNEPITCH_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TUNEPITCH_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${TUNEPITCH_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP /usr/bin/${TUNEPITCH_MINGW_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${TUNEPITCH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# clang 14 looks for libstdc++ where Debian does not put it.
set(_gcc /usr/lib/gcc/${TUNEPITCH_MINGW_TRIPLE}/12-posix)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_gcc}/include/c++ -isystem ${_gcc}/include/c++/${TUNEPITCH_MINGW_TRIPLE}")
# libstdc++, built by GCC, needs winpthread; lld takes an archive wherever
# it stands on the line.  The library itself uses neither.  No time stamp
# in the PE header, so that a rebuild gives the same bytes.
set(_link "-fuse-ld=lld -static -L${_gcc} -lpthread -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${_link})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${_link})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${_link})
# MinGW-w64's start-up code is linked into every DLL and program (ZPL 2.1,
# which asks for its notice beside the binaries).
set(TUNEPITCH_RUNTIME_NOTICE /usr/share/doc/mingw-w64-common/copyright)
set(TUNEPITCH_RUNTIME_NOTICE_NAME COPYING-MinGW-w64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
