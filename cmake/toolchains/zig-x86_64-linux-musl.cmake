# SPDX-License-Identifier: MIT
# x86-64 Linux with musl: the library and the C++ tests compiled by zig, the
# C hosts by Debian's musl-gcc (zig links a program that loads libraries
# only at run time statically, and a static program cannot dlopen).
# Programs run with Debian's musl loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TUNEPITCH_ZIG_TARGET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(CMAKE_C_COMPILER musl-gcc)
unset(CMAKE_C_COMPILER_ARG1)
set(CMAKE_FIND_ROOT_PATH /usr/lib/musl)
set(CMAKE_CROSSCOMPILING_EMULATOR /lib/ld-musl-x86_64.so.1)
