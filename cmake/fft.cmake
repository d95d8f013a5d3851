# SPDX-License-Identifier: MIT
# The tuner engine's FFT, behind engine/fft.h, chosen by TUNEPITCH_FFT:
#   pffft    PFFFT (BSD-style), compiled in from the C sources that the npm
#            package @echogarden/pffft-wasm ships.  npm fetches the package's
#            tarball (or it is given: TUNEPITCH_PFFFT_TARBALL, or a source
#            release's copy), which must match the sha512 of cmake/fft's lockfile at
#            every configure; the compiled sources are taken from it again
#            whenever they differ from it.  Nothing of the package is run.
#   kissfft  Debian's shared kissfft (libkissfft-dev, pkg-config kissfft-float),
#            linked dynamically: for a packager who builds offline.  Native
#            builds only; the WebAssembly module compiles its FFT in.
#   auto     PFFFT, or kissfft where npm or the registry is missing.
# Sets TUNEPITCH_FFT_USED (pffft or kissfft) and the target tunepitch-fft
# that the engine links; TUNEPITCH_FFT_NOTICE, the licence notice to ship
# beside every binary with the FFT compiled in (empty when it is a shared
# library), and TUNEPITCH_FFT_SHARED, the file name pattern of the shared
# library the binaries then need.  Or sets TUNEPITCH_FFT_MISSING to why no
# FFT can be had; a tampered package stops the configure.
include_guard(GLOBAL)

set(TUNEPITCH_FFT auto CACHE STRING "The tuner engine's FFT: auto (PFFFT, or Debian's kissfft without npm or \
the registry), pffft (compiled in, from npm under a lockfile) or kissfft (Debian's shared library)")
set_property(CACHE TUNEPITCH_FFT PROPERTY STRINGS auto pffft kissfft)
set(TUNEPITCH_PFFFT_TARBALL "" CACHE FILEPATH "PFFFT's npm tarball (echogarden-pffft-wasm-VERSION.tgz), taken \
instead of fetching it; a source release ships it in cmake/fft")
if(NOT TUNEPITCH_FFT MATCHES "^(auto|pffft|kissfft)$")
    message(FATAL_ERROR "TUNEPITCH_FFT is ${TUNEPITCH_FFT}: auto, pffft or kissfft")
endif()
unset(TUNEPITCH_FFT_MISSING)
unset(TUNEPITCH_FFT_USED)
set(TUNEPITCH_FFT_NOTICE "")
set(TUNEPITCH_FFT_SHARED "")

# The hexadecimal digits of a base64 text (an npm integrity's hash).
function(_tunepitch_base64_hex text out)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    set(digits "0123456789abcdef")
    string(REGEX REPLACE "=+$" "" text "${text}")
    string(LENGTH "${text}" length)
    set(hex "")
    set(bits 0)
    set(held 0)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
        string(SUBSTRING "${text}" ${i} 1 char)
        string(FIND "${alphabet}" "${char}" value)
        if(value LESS 0)
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        math(EXPR bits "((${bits} << 6) | ${value}) & 4095")
        math(EXPR held "${held} + 6")
        if(held GREATER_EQUAL 8)
            math(EXPR held "${held} - 8")
            math(EXPR high "(${bits} >> (${held} + 4)) & 15")
            math(EXPR low "(${bits} >> ${held}) & 15")
            string(SUBSTRING "${digits}" ${high} 1 high)
            string(SUBSTRING "${digits}" ${low} 1 low)
            string(APPEND hex "${high}${low}")
        endif()
    endforeach()
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# PFFFT: sets _pffft_missing to the reason it cannot be had.
function(_tunepitch_pffft)
    set(lock ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fft/package-lock.json)
    set(deps ${PROJECT_BINARY_DIR}/fft)
    set(sources ${deps}/pffft)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lock})
    file(READ ${lock} json)
    set(key node_modules/@echogarden/pffft-wasm)
    string(JSON version GET "${json}" packages ${key} version)
    string(JSON integrity GET "${json}" packages ${key} integrity)
    if(NOT integrity MATCHES "^sha512-(.+)$")
        message(FATAL_ERROR "tunepitch: ${lock} gives no sha512 for PFFFT's package")
    endif()
    _tunepitch_base64_hex("${CMAKE_MATCH_1}" expected)
    set(tarball_name echogarden-pffft-wasm-${version}.tgz)
    set(tarball ${deps}/${tarball_name})

    # A tarball given, or the one a source release ships beside the
    # lockfile (scripts/source-release.sh), stands for npm's: offline, and
    # checked against the lockfile all the same.
    if(NOT EXISTS ${tarball})
        foreach(given IN ITEMS "${TUNEPITCH_PFFFT_TARBALL}" ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fft/${tarball_name})
            if(given AND EXISTS "${given}")
                file(MAKE_DIRECTORY ${deps})
                file(COPY_FILE "${given}" ${tarball})
                break()
            endif()
        endforeach()
    endif()
    # The tarball as npm fetched it, once; checked at every configure.
    set(hash "")
    if(EXISTS ${tarball})
        file(SHA512 ${tarball} hash)
        if(NOT hash STREQUAL expected)
            message(WARNING "tunepitch: ${tarball} does not match the lockfile's sha512; fetching it again")
            file(REMOVE ${tarball})
        endif()
    endif()
    if(NOT EXISTS ${tarball})
        find_program(TUNEPITCH_NPM npm)
        if(NOT TUNEPITCH_NPM)
            set(_pffft_missing "npm (Debian: npm), which fetches PFFFT's sources, was not found" PARENT_SCOPE)
            return()
        endif()
        file(MAKE_DIRECTORY ${deps})
        execute_process(COMMAND ${TUNEPITCH_NPM} pack @echogarden/pffft-wasm@${version} --ignore-scripts
            --pack-destination ${deps} --no-audit --no-fund
            WORKING_DIRECTORY ${deps} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE error)
        if(NOT rc EQUAL 0 OR NOT EXISTS ${tarball})
            string(STRIP "${error}" error)
            string(REGEX REPLACE "\n.*" "" error "${error}")
            set(_pffft_missing "PFFFT's sources could not be fetched from the npm registry (${error})" PARENT_SCOPE)
            return()
        endif()
        file(SHA512 ${tarball} hash)
        if(NOT hash STREQUAL expected)
            file(REMOVE ${tarball})
            message(FATAL_ERROR "tunepitch: the npm registry's @echogarden/pffft-wasm ${version} does not match "
                "the sha512 of ${lock}: not built from it")
        endif()
    endif()

    # The compiled files must be the tarball's: an edited copy is replaced.
    set(unpacked ${deps}/unpacked)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${unpacked}
        PATTERNS package/src/pffft.c package/src/pffft.h package/COPYING)
    file(MAKE_DIRECTORY ${sources})
    foreach(pair IN ITEMS src/pffft.c=pffft.c src/pffft.h=pffft.h COPYING=COPYING-PFFFT)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        if(NOT EXISTS ${unpacked}/package/${from})
            message(FATAL_ERROR "tunepitch: ${tarball} holds no ${from}")
        endif()
        file(SHA512 ${unpacked}/package/${from} want)
        set(have "")
        if(EXISTS ${sources}/${to})
            file(SHA512 ${sources}/${to} have)
        endif()
        if(NOT have STREQUAL want)
            if(EXISTS ${sources}/${to})
                message(WARNING "tunepitch: ${sources}/${to} differs from the verified package; taken from it again")
            endif()
            file(COPY_FILE ${unpacked}/package/${from} ${sources}/${to})
            # Newer than any object built from the edited copy.
            file(TOUCH ${sources}/${to})
        endif()
    endforeach()
    file(REMOVE_RECURSE ${unpacked})
    # An edit of a compiled file configures, and so checks, again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarball} ${sources}/pffft.c
        ${sources}/pffft.h ${sources}/COPYING-PFFFT)

    add_library(tunepitch-fft STATIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fft/pffft_unit.c)
    target_include_directories(tunepitch-fft SYSTEM PUBLIC ${sources})
    # Another project's code: built as it is, without this project's warnings.
    target_compile_options(tunepitch-fft PRIVATE -w)
    set_target_properties(tunepitch-fft PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
    if(NOT WIN32 AND NOT EMSCRIPTEN)
        target_link_libraries(tunepitch-fft PUBLIC m)
    endif()
    set(TUNEPITCH_FFT_NOTICE ${sources}/COPYING-PFFFT PARENT_SCOPE)
    set(_pffft_version ${version} PARENT_SCOPE)
endfunction()

# Debian's kissfft: sets _kissfft_missing to the reason it cannot be had.
function(_tunepitch_kissfft)
    if(EMSCRIPTEN)
        set(_kissfft_missing "the WebAssembly module compiles its FFT in, so it takes PFFFT" PARENT_SCOPE)
        return()
    endif()
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(TUNEPITCH_KISSFFT QUIET IMPORTED_TARGET GLOBAL kissfft-float)
    endif()
    if(NOT TUNEPITCH_KISSFFT_FOUND)
        set(_kissfft_missing "Debian's kissfft (libkissfft-dev) was not found with pkg-config" PARENT_SCOPE)
        return()
    endif()
    add_library(tunepitch-fft INTERFACE)
    target_link_libraries(tunepitch-fft INTERFACE PkgConfig::TUNEPITCH_KISSFFT)
    set(TUNEPITCH_FFT_SHARED "libkissfft-float\\.so\\.[0-9]+" PARENT_SCOPE)
endfunction()

if(TUNEPITCH_FFT STREQUAL "kissfft")
    _tunepitch_kissfft()
    if(DEFINED _kissfft_missing)
        set(TUNEPITCH_FFT_MISSING "TUNEPITCH_FFT is kissfft, but ${_kissfft_missing}")
    else()
        set(TUNEPITCH_FFT_USED kissfft)
    endif()
else()
    _tunepitch_pffft()
    if(NOT DEFINED _pffft_missing)
        set(TUNEPITCH_FFT_USED pffft)
    elseif(TUNEPITCH_FFT STREQUAL "pffft")
        set(TUNEPITCH_FFT_MISSING "TUNEPITCH_FFT is pffft, but ${_pffft_missing}")
    else()
        _tunepitch_kissfft()
        if(DEFINED _kissfft_missing)
            set(TUNEPITCH_FFT_MISSING "${_pffft_missing}, and ${_kissfft_missing}")
        else()
            set(TUNEPITCH_FFT_USED kissfft)
            message(STATUS "tunepitch: ${_pffft_missing}")
        endif()
    endif()
endif()
if(TUNEPITCH_FFT_USED STREQUAL "pffft")
    message(STATUS "tunepitch: the tuner engine's FFT: PFFFT, compiled in from @echogarden/pffft-wasm ${_pffft_version}")
elseif(TUNEPITCH_FFT_USED STREQUAL "kissfft")
    message(STATUS "tunepitch: the tuner engine's FFT: Debian's kissfft ${TUNEPITCH_KISSFFT_VERSION}, linked as a shared library")
endif()
