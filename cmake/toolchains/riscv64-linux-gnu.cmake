# SPDX-License-Identifier: MIT
# Debian's 64-bit RISC-V cross compiler; programs run under qemu-user with
# the target's libraries.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TUNEPITCH_TRIPLE riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L ${TUNEPITCH_SYSROOT})
