# SPDX-License-Identifier: MIT
# The interface check, on the library and on a fixture library that must
# fail it, with the tools that read this target's binary format.

# A library that breaks every interface rule at once; not where the C++
# runtime it needs cannot be linked (macOS from Linux).
if(NOT DEFINED TUNEPITCH_INTERFACE_FIXTURE)
    set(TUNEPITCH_INTERFACE_FIXTURE ON)
endif()
set(checked tunepitch)
if(TUNEPITCH_INTERFACE_FIXTURE)
    add_library(tunepitch-leaky-fixture ${TUNEPITCH_LIBRARY_TYPE} fixtures/leaky_library.cpp)
    list(APPEND checked tunepitch-leaky-fixture)
endif()

if(TUNEPITCH_LIBRARY_TYPE STREQUAL "STATIC")
    if(NOT TUNEPITCH_BINARY_FORMAT STREQUAL "ELF")
        return()
    endif()
    set(format ELF-archive)
    set(fixture_faults "faults: cxx-runtime extra-exports missing-exports")
else()
    set(format ${TUNEPITCH_BINARY_FORMAT})
    if(format STREQUAL "ELF")
        set(fixture_faults "faults: cxx-runtime extra-exports missing-exports.* identity")
    elseif(format STREQUAL "PE")
        set(fixture_faults "faults: cxx-runtime extra-exports missing-exports")
    elseif(format STREQUAL "MachO")
        set(fixture_faults "faults: cxx-runtime extra-exports missing-exports.* identity")
    else()
        return()
    endif()
endif()

find_program(TUNEPITCH_READELF NAMES readelf llvm-readelf-14 llvm-readelf)
find_program(TUNEPITCH_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump llvm-objdump-14 llvm-objdump)
find_program(TUNEPITCH_LLVM_NM NAMES llvm-nm-14 llvm-nm)
find_program(TUNEPITCH_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump)

list(JOIN TUNEPITCH_EXPORTS "," names)
foreach(target IN LISTS checked)
    add_test(NAME interface-of-${target} COMMAND ${CMAKE_COMMAND}
        -DLIBRARY=$<TARGET_FILE:${target}> -DFORMAT=${format} -DEXPORTS=${names}
        -DREADELF=${TUNEPITCH_READELF} -DOBJDUMP=${TUNEPITCH_OBJDUMP}
        -DLLVM_NM=${TUNEPITCH_LLVM_NM} -DLLVM_OBJDUMP=${TUNEPITCH_LLVM_OBJDUMP}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/check_interface.cmake)
endforeach()
if(TUNEPITCH_INTERFACE_FIXTURE)
    set_tests_properties(interface-of-tunepitch-leaky-fixture PROPERTIES PASS_REGULAR_EXPRESSION "${fixture_faults}")
endif()
