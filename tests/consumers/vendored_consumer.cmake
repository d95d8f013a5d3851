# SPDX-License-Identifier: MIT
# Builds a project that vendors tunepitch, runs it, installs it, and fails
# if tunepitch's own files (headers, CMake package, .pc) were installed
# with it.   -DSOURCE=dir -DWORK=dir -DOPTIONS=list of -D options
file(REMOVE_RECURSE ${WORK})
function(step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed")
    endif()
endfunction()
step(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build ${OPTIONS})
step(build ${CMAKE_COMMAND} --build ${WORK}/build --parallel)
step(run ${WORK}/build/tuner)
step(install ${CMAKE_COMMAND} --install ${WORK}/build --prefix ${WORK}/prefix)
file(GLOB_RECURSE installed RELATIVE ${WORK}/prefix ${WORK}/prefix/*)
foreach(path IN LISTS installed)
    if(path MATCHES "tunepitch\\.h|tunepitch_version\\.h|cmake/tunepitch|tunepitch\\.pc")
        message(FATAL_ERROR "the host's install copied tunepitch's ${path}")
    endif()
endforeach()
message("vendored: built, ran and installed without tunepitch's files: ${installed}")
