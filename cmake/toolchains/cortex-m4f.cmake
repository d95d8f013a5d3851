# SPDX-License-Identifier: MIT
# A Cortex-M4F microcontroller, as hardware tuners (pedals, clip-on
# tuners) are built: Debian's gcc-arm-none-eabi with newlib, hard floats.
# Test programs link newlib's semihosting runtime (rdimon), the startup
# file that copies the data into RAM and turns the FPU on
# (cortex-m-startup.c, added by the tests) and a flash and RAM layout for
# QEMU's MPS2 AN386 board, under which they run.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR cortex-m4)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(_cpu "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16")
set(CMAKE_C_FLAGS_INIT "${_cpu}")
set(CMAKE_CXX_FLAGS_INIT "${_cpu}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_cpu} --specs=rdimon.specs -L${CMAKE_CURRENT_LIST_DIR} -Tmps2-an386.ld")
# CMake's checks build archives: a program needs the startup file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-m-run.sh mps2-an386)
