# SPDX-License-Identifier: MIT
# 64-bit Windows by MinGW-w64 GCC, under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TUNEPITCH_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-gcc.cmake)
