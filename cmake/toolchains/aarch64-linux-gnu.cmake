# SPDX-License-Identifier: MIT
# Debian's aarch64 cross compiler; programs run under qemu-user with the
# target's libraries.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TUNEPITCH_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TUNEPITCH_SYSROOT})
