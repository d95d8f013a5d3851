# SPDX-License-Identifier: MIT
# Debian's i686 cross compiler with its default x87 floating point.  The
# x86-64 kernel runs the programs itself; they are started through the
# target's own loader so that no 32-bit libraries need be installed.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TUNEPITCH_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TUNEPITCH_SYSROOT}/lib/ld-linux.so.2 --library-path ${TUNEPITCH_SYSROOT}/lib)
