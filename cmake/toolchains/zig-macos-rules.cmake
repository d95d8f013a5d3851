# SPDX-License-Identifier: MIT
# The shared-library link rule of zig-macos.cmake: ld64.lld itself, with
# zig's libSystem; room in the header for install_name_tool to write any
# longer install name, and an ad-hoc code signature, which arm64 macOS
# requires of every binary and hosts check on x86-64 too.
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "${TUNEPITCH_LD64} -arch ${CMAKE_SYSTEM_PROCESSOR} -platform_version macos ${TUNEPITCH_MACOS_MIN} 11.0 -headerpad_max_install_names -adhoc_codesign -dylib <LINK_FLAGS> -o <TARGET> <SONAME_FLAG> <TARGET_INSTALLNAME_DIR><TARGET_SONAME> <OBJECTS> <LINK_LIBRARIES> ${TUNEPITCH_LIBSYSTEM}")

# CMake asks an Apple compiler's linker to be verbose while it learns the
# compiler's ABI (pointer size among it); zig's linker rejects -Wl,-v.
set(CMAKE_C_VERBOSE_FLAG "-v")
set(CMAKE_CXX_VERBOSE_FLAG "-v")
