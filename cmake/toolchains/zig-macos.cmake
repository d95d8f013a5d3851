# SPDX-License-Identifier: MIT
# macOS dylibs for TUNEPITCH_ZIG_TARGET (aarch64-macos or x86_64-macos):
# compiled by zig with its own macOS headers, and the library linked by
# Debian's ld64.lld against the libSystem.tbd that zig ships, since zig's
# own linker takes no exported-symbols list.  Nothing built here can run on
# this machine; the tests check the dylib's export table, install name and
# dependencies only.
set(CMAKE_SYSTEM_NAME Darwin)
if(NOT TUNEPITCH_ZIG_TARGET)
    set(TUNEPITCH_ZIG_TARGET aarch64-macos)
endif()
# The oldest macOS each architecture declares: arm64 Macs start at 11.0;
# x86-64 hosts still run 10.13.  zig ships macOS headers from 11 on only,
# so the code is compiled against those and the objects are marked for
# 10.13 by the triple clang itself is given; what the library imports
# (__DefaultRuneLocale, ___maskrune, ___toupper, thread-local variables)
# is all there since 10.7.
if(TUNEPITCH_ZIG_TARGET MATCHES "^aarch64")
    set(CMAKE_SYSTEM_PROCESSOR arm64)
    set(TUNEPITCH_MACOS_MIN 11.0)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
    set(TUNEPITCH_MACOS_MIN 10.13)
    set(_triple "-Xclang -triple -Xclang x86_64-apple-macosx10.13.0")
    string(APPEND CMAKE_C_FLAGS_INIT " ${_triple}")
    string(APPEND CMAKE_CXX_FLAGS_INIT " ${_triple}")
endif()
if(NOT TUNEPITCH_ZIG_TARGET MATCHES "macos\\.")
    string(APPEND TUNEPITCH_ZIG_TARGET ".11.0")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)

find_program(TUNEPITCH_LD64 NAMES ld64.lld-14 ld64.lld REQUIRED)
execute_process(COMMAND ${TUNEPITCH_ZIG} env OUTPUT_VARIABLE _zig_env)
string(JSON _zig_lib GET "${_zig_env}" lib_dir)
set(TUNEPITCH_LIBSYSTEM ${_zig_lib}/libc/darwin/libSystem.11.tbd)
# The link rule, set after CMake's own Darwin rules.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-macos-rules.cmake)

# Archives with a Mach-O symbol index, which lipo and Apple's linker read.
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
