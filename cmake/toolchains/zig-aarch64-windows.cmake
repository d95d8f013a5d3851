# SPDX-License-Identifier: MIT
# Windows on ARM64 DLLs: zig 0.11 with the MinGW-w64 headers and libraries
# it ships (Debian's MinGW-w64 is x86 only), the version resource by LLVM's
# windres.  Nothing built can run here: the tests check the DLL's export
# table, imports and version resource only.  zig 0.11 takes no
# --no-insert-timestamp, so this DLL, unlike the x86 ones, carries its link
# time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(TUNEPITCH_ZIG_TARGET aarch64-windows-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
find_program(CMAKE_RC_COMPILER NAMES llvm-windres-14 llvm-windres REQUIRED)
execute_process(COMMAND ${TUNEPITCH_ZIG} env OUTPUT_VARIABLE _zig_env)
string(JSON _zig_lib GET "${_zig_env}" lib_dir)
# The MinGW-w64 start-up code zig links in, and its notice (ZPL 2.1).
set(TUNEPITCH_RUNTIME_NOTICE ${_zig_lib}/libc/mingw/COPYING)
set(TUNEPITCH_RUNTIME_NOTICE_NAME COPYING-MinGW-w64)
set(CMAKE_RC_FLAGS_INIT "--target=aarch64-w64-mingw32 -I${_zig_lib}/libc/include/any-windows-any")
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
# GNU objdump cannot read an ARM64 PE file; LLVM's can.
find_program(CMAKE_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)
