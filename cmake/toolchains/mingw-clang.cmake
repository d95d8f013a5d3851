# SPDX-License-Identifier: MIT
# Windows DLLs and programs for TUNEPITCH_MINGW_TRIPLE by Debian's clang and
# lld, on the MinGW-w64 headers and libraries (and GCC's libstdc++ for the
# tests).  clang gives thread_local variables the native TLS of the PE
# format; MinGW's GCC emulates them through winpthread, which loses a TLS
# index, heap and handles each time a host unloads the DLL.
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_C_COMPILER clang)
# The target's own binutils split the debug information, as for GCC: a
# machine without Debian's unversioned llvm would otherwise get the host's
# objcopy, which stamps the DLL with the time.
find_program(CMAKE_OBJCOPY NAMES ${TUNEPITCH_MINGW_TRIPLE}-objcopy llvm-objcopy-14 llvm-objcopy)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TUNEPITCH_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TUNEPITCH_MINGW_TRIPLE})
set(CMAKE_C_FLAGS_INIT "${TUNEPITCH_MINGW_FLAGS}")
# clang 14 looks for libstdc++ where Debian does not put it.
set(CMAKE_CXX_FLAGS_INIT "${TUNEPITCH_MINGW_FLAGS} -isystem ${TUNEPITCH_MINGW_GCC_DIR}/include/c++ \
-isystem ${TUNEPITCH_MINGW_GCC_DIR}/include/c++/${TUNEPITCH_MINGW_TRIPLE}")
# libstdc++, built by GCC, needs winpthread; lld takes an archive wherever
# it stands on the line.  The library itself uses neither.
set(_link "-fuse-ld=lld ${TUNEPITCH_MINGW_LINK} -L${TUNEPITCH_MINGW_GCC_DIR} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${_link})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${_link})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${_link})
