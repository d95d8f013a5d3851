# SPDX-License-Identifier: MIT
# zig as a C and C++ cross compiler for TUNEPITCH_ZIG_TARGET, found through
# the ZIG environment variable or on PATH.  A build tool only: nothing of
# zig's is shipped in the library beyond what its compiler emits.
if(DEFINED ENV{ZIG})
    set(TUNEPITCH_ZIG $ENV{ZIG})
else()
    find_program(TUNEPITCH_ZIG zig REQUIRED)
endif()
set(CMAKE_C_COMPILER ${TUNEPITCH_ZIG})
set(CMAKE_C_COMPILER_ARG1 "cc -target ${TUNEPITCH_ZIG_TARGET}")
set(CMAKE_CXX_COMPILER ${TUNEPITCH_ZIG})
set(CMAKE_CXX_COMPILER_ARG1 "c++ -target ${TUNEPITCH_ZIG_TARGET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
