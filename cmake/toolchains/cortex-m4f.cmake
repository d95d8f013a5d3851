# SPDX-License-Identifier: MIT
# A Cortex-M4F microcontroller, as hardware tuners (pedals, clip-on
# tuners) are built: Debian's gcc-arm-none-eabi with newlib, hard floats.
# Test programs link newlib's semihosting runtime (rdimon), the startup
# file that copies the data into RAM and turns the FPU on
# (cortex-m-startup.c, added by the tests) and a flash and RAM layout for
# QEMU's MPS2 AN386 board, under which they run.
set(CMAKE_SYSTEM_PROCESSOR cortex-m4)
set(_cpu "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16")
set(_link "--specs=rdimon.specs -Tmps2-an386.ld")
set(_machine mps2-an386)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
