# SPDX-License-Identifier: MIT
# 32-bit Windows by clang, under wine32 (Debian's wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TUNEPITCH_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
