# SPDX-License-Identifier: MIT
# 32-bit ARM Linux for the ARMv6 boards with VFP that armhf (ARMv7) cannot
# run: Raspberry Pi Zero, Zero W and Pi 1 (ARM1176JZF-S, ARMv6KZ), by
# Debian's armhf cross compiler told the processor.  ARM code (Thumb-1 is
# slower there); the thread pointer read inline from CP15, which ARMv6K
# has, rather than libgcc's __aeabi_read_tp, which Debian builds as
# Thumb-2; and the library linked without Debian's start files, which are
# ARMv7 too (TUNEPITCH_FOREIGN_START_FILES).  Debian's libc and libstdc++
# are ARMv7, so the tests run under qemu-user's default processor, and the
# library's object is also run on an emulated ARM1176 in a static program
# linked by zig against a musl built for it.
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(TUNEPITCH_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(_cpu "-marm -march=armv6kz+fp -mfpu=vfp -mfloat-abi=hard -mtp=cp15")
set(CMAKE_C_FLAGS_INIT "${_cpu}")
set(CMAKE_CXX_FLAGS_INIT "${_cpu}")
set(TUNEPITCH_FOREIGN_START_FILES ON)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${TUNEPITCH_SYSROOT})
set(TUNEPITCH_ARM1176_EMULATOR qemu-arm -cpu arm1176)
set(TUNEPITCH_ARM1176_ZIG_TARGET arm-linux-musleabihf -mcpu=arm1176jzf_s)
