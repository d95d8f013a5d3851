# SPDX-License-Identifier: MIT
# What every Cortex-M toolchain here shares: Debian's gcc-arm-none-eabi
# with newlib, the processor flags `_cpu` and the linker flags `_link` of
# the including file, and QEMU's machine `_machine` to run the tests on.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
# Each function and object in a section of its own, and the sections no
# one calls dropped at the link, as firmware is built: a firmware pays only
# for the functions it calls.
set(CMAKE_C_FLAGS_INIT "${_cpu} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${_cpu} -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_cpu} ${_link} -L${CMAKE_CURRENT_LIST_DIR} -Wl,--gc-sections")
# CMake's checks build archives: a program needs the startup file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-m-run.sh ${_machine})
