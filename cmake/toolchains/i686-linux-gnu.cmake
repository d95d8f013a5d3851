# SPDX-License-Identifier: MIT
# Debian's i686 cross compiler with its default x87 floating point.  The
# x86-64 kernel runs the programs itself; they are started through the
# target's own loader so that no 32-bit libraries need be installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(TUNEPITCH_SYSROOT /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${TUNEPITCH_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TUNEPITCH_SYSROOT}/lib/ld-linux.so.2 --library-path ${TUNEPITCH_SYSROOT}/lib)
