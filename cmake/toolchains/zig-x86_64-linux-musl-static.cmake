# SPDX-License-Identifier: MIT
# x86-64 Linux with musl, as zig links programs for it: statically, with
# the static library.  The kernel runs them as they are, with no loader.
include(${CMAKE_CURRENT_LIST_DIR}/zig-x86_64-linux-musl.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR env)
