# SPDX-License-Identifier: MIT
# The static archives ARCHIVES refer to nothing that prints or stops the
# program: cmake -DNM=nm "-DARCHIVES=a.a;b.a" -P this.
set(loud "(printf|puts|putc|putchar|fwrite|fflush|perror|stderr|stdout|exit|abort|assert)")
foreach(archive IN LISTS ARCHIVES)
    execute_process(COMMAND ${NM} --undefined-only ${archive} OUTPUT_VARIABLE undefined COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL " U [^\n]+" names "${undefined}")
    list(TRANSFORM names REPLACE "^ U " "")
    list(FILTER names INCLUDE REGEX "${loud}")
    if(names)
        list(JOIN names ", " names)
        list(APPEND loudest "${archive} refers to ${names}")
    endif()
endforeach()
if(loudest)
    list(JOIN loudest "\n" loudest)
    message(FATAL_ERROR "${loudest}")
endif()
message(STATUS "no stdio, exit, abort or assert in ${ARCHIVES}")
