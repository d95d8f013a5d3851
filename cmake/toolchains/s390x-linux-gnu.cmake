# SPDX-License-Identifier: MIT
# Debian's s390x cross compiler; programs run under qemu-user with the
# target's libraries.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TUNEPITCH_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${TUNEPITCH_SYSROOT})
