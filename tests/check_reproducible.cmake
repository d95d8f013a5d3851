# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Builds the library a second time, in a folder of its own, and fails
# unless it is byte for byte the one already built: no time stamp, no path
# and nothing else of the build's own in it.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DTOOLCHAIN=... -DBUILD_TYPE=... -DLIBRARY=path
#         -DGENERATOR=... -DMAKE_PROGRAM=... -P check_reproducible.cmake
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DTUNEPITCH_BUILD_TESTS=OFF -DTUNEPITCH_BUILD_EXAMPLES=OFF -DTUNEPITCH_INSTALL=OFF
    OUTPUT_QUIET RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the second build failed: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target tunepitch OUTPUT_QUIET
    RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the second build failed: ${err}")
endif()
get_filename_component(name ${LIBRARY} NAME)
file(GLOB_RECURSE again ${BINARY_DIR}/${name})
if(NOT again)
    message(FATAL_ERROR "the second build made no ${name}")
endif()
file(SHA256 ${LIBRARY} first)
file(SHA256 ${again} second)
if(NOT first STREQUAL second)
    execute_process(COMMAND cmp -l ${LIBRARY} ${again} OUTPUT_VARIABLE differences)
    string(REGEX MATCHALL "\n" lines "\n${differences}")
    list(LENGTH lines n)
    math(EXPR n "${n} - 1")
    message(FATAL_ERROR "${name} differs between two builds in ${n} bytes:\n${differences}")
endif()
message("${name} is the same in two builds (sha256 ${first})")
