# SPDX-License-Identifier: MIT
# A Cortex-M0+ microcontroller with software floating point, the smallest
# boards a clip-on tuner is built on: Debian's gcc-arm-none-eabi with
# newlib-nano and the semihosting runtime (rdimon).  Test programs link the
# startup file (cortex-m-startup.c, added by the tests) and run on QEMU's
# BBC micro:bit, a Cortex-M0 (the M0+ code is ARMv6-M, which it runs), with
# its real 256 KiB of flash and 16 KiB of RAM: too little for GoogleTest,
# so only the firmware host runs there.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR cortex-m0plus)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(_cpu "-mcpu=cortex-m0plus -mthumb -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${_cpu}")
set(CMAKE_CXX_FLAGS_INIT "${_cpu}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_cpu} --specs=nano.specs --specs=rdimon.specs -L${CMAKE_CURRENT_LIST_DIR} -Tmicrobit.ld")
set(TUNEPITCH_BOARD_RAM 16384)
# CMake's checks build archives: a program needs the startup file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-m-run.sh microbit)
