# SPDX-License-Identifier: MIT
# The target's facts, in one place: what kind of binary the library is, its
# format and C library, the sanitizer, what a build here can run and check,
# and how a program built here finds the library it loads.  Everything else
# asks these variables rather than the toolchain.

# Sets a fact ON where the condition holds and OFF elsewhere.
macro(tunepitch_fact name)
    if(${ARGN})
        set(${name} ON)
    else()
        set(${name} OFF)
    endif()
endmacro()

if(TUNEPITCH_SANITIZER STREQUAL "address")
    set(TUNEPITCH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC leaves this out of "undefined".
        list(APPEND TUNEPITCH_SANITIZER_FLAGS -fsanitize=float-cast-overflow)
    endif()
elseif(TUNEPITCH_SANITIZER STREQUAL "thread")
    set(TUNEPITCH_SANITIZER_FLAGS -fsanitize=thread)
elseif(NOT TUNEPITCH_SANITIZER STREQUAL "")
    message(FATAL_ERROR "TUNEPITCH_SANITIZER must be empty, address or thread")
endif()
add_compile_options(${TUNEPITCH_SANITIZER_FLAGS})
add_link_options(${TUNEPITCH_SANITIZER_FLAGS})
# Whether a shared object linked by each language's compiler can be held
# to -z defs: clang links a sanitizer's runtime into the executable only,
# so a shared object of its leaves the runtime's symbols undefined.
foreach(language IN ITEMS C CXX)
    tunepitch_fact(TUNEPITCH_${language}_Z_DEFS NOT (CMAKE_${language}_COMPILER_ID MATCHES "Clang" AND TUNEPITCH_SANITIZER_FLAGS))
endforeach()

if(DEFINED BUILD_SHARED_LIBS AND NOT BUILD_SHARED_LIBS)
    set(TUNEPITCH_LIBRARY_TYPE STATIC)
elseif(EMSCRIPTEN OR WASI)
    set(TUNEPITCH_LIBRARY_TYPE STATIC)  # a wasm module links everything in
else()
    set(TUNEPITCH_LIBRARY_TYPE SHARED)
endif()

if(WIN32)
    set(TUNEPITCH_BINARY_FORMAT PE)
elseif(APPLE)
    set(TUNEPITCH_BINARY_FORMAT MachO)
elseif(EMSCRIPTEN OR WASI)
    set(TUNEPITCH_BINARY_FORMAT Wasm)
else()
    set(TUNEPITCH_BINARY_FORMAT ELF)
endif()
check_symbol_exists(__GLIBC__ "stdio.h" TUNEPITCH_GLIBC)


# No operating system: a microcontroller's firmware, with newlib.
tunepitch_fact(TUNEPITCH_BARE_METAL CMAKE_SYSTEM_NAME STREQUAL "Generic")
# Nothing is loaded at run time (no operating system, or a wasm module):
# the C host checks the library linked in.
tunepitch_fact(TUNEPITCH_LINKED_HOST TUNEPITCH_BARE_METAL OR WASI)
# GoogleTest and its test programs need about a megabyte of flash and
# hundreds of kilobytes of RAM; a small board's toolchain states its RAM.
tunepitch_fact(TUNEPITCH_GTEST_FITS NOT TUNEPITCH_BOARD_RAM OR TUNEPITCH_BOARD_RAM GREATER_EQUAL 1048576)
# Tests run where the programs run: on this machine or under the
# toolchain's emulator (macOS from Linux has none: only the checks that
# read the built library).  Programs that drive other tools of the build
# machine (consumer projects, audio renderers, plugin hosts) run only in a
# native build.
tunepitch_fact(TUNEPITCH_CAN_RUN NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
tunepitch_fact(TUNEPITCH_NATIVE NOT CMAKE_CROSSCOMPILING)
# An allocator can be interposed only through glibc's own entry points, and
# not under a sanitizer, which brings its own.
tunepitch_fact(TUNEPITCH_CAN_INTERPOSE_ALLOCATOR TUNEPITCH_GLIBC AND NOT TUNEPITCH_SANITIZER)

# Windows finds a DLL beside the program that loads it.
if(WIN32 AND PROJECT_IS_TOP_LEVEL AND NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()

# For executables that load the library by name from the build tree.  On
# ELF, DT_RPATH rather than DT_RUNPATH: a run path only serves the object
# that calls dlopen, and under a sanitizer that is the sanitizer's runtime.
if(TUNEPITCH_BINARY_FORMAT STREQUAL "ELF")
    check_linker_flag(C "-Wl,--disable-new-dtags" TUNEPITCH_LINKER_OLD_DTAGS)
endif()
# The path is relative to the executable ($ORIGIN): an absolute one would
# put the build folder into the binary, and so into its build ID, which
# the install keeps when it removes the path.
function(tunepitch_loads_at_run_time target)
    add_dependencies(${target} tunepitch)
    if(TUNEPITCH_BINARY_FORMAT STREQUAL "ELF")
        get_target_property(from ${target} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT from)
            get_target_property(from ${target} BINARY_DIR)
        endif()
        get_target_property(to tunepitch LIBRARY_OUTPUT_DIRECTORY)
        if(NOT to)
            get_target_property(to tunepitch BINARY_DIR)
        endif()
        file(RELATIVE_PATH up "${from}" "${to}")
        set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN/${up}")
        if(TUNEPITCH_LINKER_OLD_DTAGS)
            target_link_options(${target} PRIVATE "-Wl,--disable-new-dtags")
        endif()
    elseif(TUNEPITCH_BINARY_FORMAT STREQUAL "MachO")
        set_target_properties(${target} PROPERTIES BUILD_RPATH $<TARGET_FILE_DIR:tunepitch>)
    endif()
endfunction()
