# SPDX-License-Identifier: MIT
# What Debian's cross compilers for TUNEPITCH_TRIPLE share: the compilers,
# and the target's libraries and headers in /usr/TRIPLE.  Included by the
# per-target toolchain files, which add how programs run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TUNEPITCH_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TUNEPITCH_TRIPLE}-g++)
set(TUNEPITCH_SYSROOT /usr/${TUNEPITCH_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TUNEPITCH_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
