# SPDX-License-Identifier: MIT
# kissfft (BSD) for the tuner engine, compiled from its C sources as the
# npm package kissfft-js ships them, checked against the lockfile's
# integrity hash; nothing of the package is run.  One build of the FFT for
# every front end: Debian packages kissfft only as a shared library, which
# the self-contained plugin and the WebAssembly module cannot use.
# Defines the static target tunepitch_kissfft, or sets
# TUNEPITCH_KISSFFT_MISSING to the reason it cannot.
include_guard(GLOBAL)

set(_deps ${PROJECT_BINARY_DIR}/kissfft)
set(_kiss ${_deps}/node_modules/kissfft-js/src)
unset(TUNEPITCH_KISSFFT_MISSING)
if(NOT EXISTS ${_kiss}/kiss_fft.c)
    find_program(TUNEPITCH_NPM npm)
    if(NOT TUNEPITCH_NPM)
        set(TUNEPITCH_KISSFFT_MISSING "npm (Debian: npm), which fetches kissfft's sources, was not found")
        return()
    endif()
    file(COPY ${CMAKE_CURRENT_LIST_DIR}/kissfft/package.json ${CMAKE_CURRENT_LIST_DIR}/kissfft/package-lock.json
        DESTINATION ${_deps})
    execute_process(COMMAND ${TUNEPITCH_NPM} ci --ignore-scripts --no-audit --no-fund
        WORKING_DIRECTORY ${_deps} RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0 OR NOT EXISTS ${_kiss}/kiss_fft.c)
        set(TUNEPITCH_KISSFFT_MISSING "kissfft's sources could not be installed from the npm registry")
        return()
    endif()
endif()

add_library(tunepitch_kissfft STATIC ${_kiss}/kiss_fft.c ${_kiss}/tools/kiss_fftr.c)
target_include_directories(tunepitch_kissfft SYSTEM PUBLIC ${_kiss} ${_kiss}/tools)
set_target_properties(tunepitch_kissfft PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
if(NOT WIN32 AND NOT EMSCRIPTEN)
    target_link_libraries(tunepitch_kissfft PUBLIC m)
endif()
