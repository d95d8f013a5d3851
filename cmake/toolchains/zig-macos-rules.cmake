# SPDX-License-Identifier: MIT
# The shared-library link rule of zig-macos.cmake: ld64.lld itself, with
# zig's libSystem.
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "${TUNEPITCH_LD64} -arch ${CMAKE_SYSTEM_PROCESSOR} -platform_version macos 11.0 11.0 -dylib <LINK_FLAGS> -o <TARGET> <SONAME_FLAG> <TARGET_INSTALLNAME_DIR><TARGET_SONAME> <OBJECTS> <LINK_LIBRARIES> ${TUNEPITCH_LIBSYSTEM}")
