# SPDX-License-Identifier: MIT
# A Cortex-M0+ microcontroller with software floating point, the smallest
# boards a clip-on tuner is built on: Debian's gcc-arm-none-eabi with
# newlib-nano and the semihosting runtime (rdimon).  Test programs link the
# startup file (cortex-m-startup.c, added by the tests) and run on QEMU's
# BBC micro:bit, a Cortex-M0 (the M0+ code is ARMv6-M, which it runs), with
# its real 256 KiB of flash and 16 KiB of RAM: too little for GoogleTest,
# so only the firmware host runs there.
set(CMAKE_SYSTEM_PROCESSOR cortex-m0plus)
set(_cpu "-mcpu=cortex-m0plus -mthumb -mfloat-abi=soft")
set(_link "--specs=nano.specs --specs=rdimon.specs -Tmicrobit.ld")
set(_machine microbit)
set(TUNEPITCH_BOARD_RAM 16384)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
