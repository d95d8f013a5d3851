# SPDX-License-Identifier: MIT
# Debian's 32-bit ARM cross compiler with hardware floating point (armhf,
# what 32-bit Raspberry Pi systems and many audio boards run); programs run
# under qemu-user with the target's libraries.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TUNEPITCH_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${TUNEPITCH_SYSROOT})
