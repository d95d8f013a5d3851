# SPDX-License-Identifier: MIT
# 32-bit Windows, under wine32 (Debian's wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TUNEPITCH_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
# Doubles still come back in st(0), as the convention says, but the code
# around the calls works in SSE2 registers: as x87 code the test harness
# would quiet the signaling NaNs it passes (raising invalid itself) and
# compare MinGW's ldexp results unrounded, in 80 bits.
string(APPEND CMAKE_C_FLAGS_INIT " -msse2 -mfpmath=sse")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse")
