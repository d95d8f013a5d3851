# SPDX-License-Identifier: MIT
# The plugin's shared object exports lv2_descriptor alone, imports nothing
# that prints or exits, and needs nothing beyond the C library, libm and
# the libraries whose file names match ALSO (a pattern, or empty):
#   cmake -DPLUGIN=FILE [-DALSO=REGEX] -P this
find_program(NM NAMES nm llvm-nm REQUIRED)
find_program(READELF NAMES readelf llvm-readelf REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${PLUGIN} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^ \n]+\n" lines "${symbols}")
string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" names "${symbols}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "lv2_descriptor")
    message(FATAL_ERROR "the plugin exports more than lv2_descriptor:\n${symbols}")
endif()
# Nothing in it prints or stops the host, its FFT's error paths included.
execute_process(COMMAND ${NM} -D --undefined-only ${PLUGIN} OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "(printf|puts|putc|putchar|fwrite|fflush|perror|stderr|stdout|exit|abort|assert)[^ \n]*" loud
    "${imports}")
if(loud)
    message(FATAL_ERROR "the plugin imports ${loud}")
endif()
execute_process(COMMAND ${READELF} -d ${PLUGIN} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(library IN LISTS needed)
    if(NOT library MATCHES "\\[(libc\\.so\\.6|libm\\.so\\.6)\\]" AND NOT (ALSO AND library MATCHES "\\[${ALSO}\\]"))
        message(FATAL_ERROR "the plugin needs ${library}")
    endif()
endforeach()
if(NOT dynamic MATCHES "BIND_NOW")
    message(FATAL_ERROR "the plugin is not bound at load (-z now)")
endif()
message(STATUS "lv2_descriptor only; needs ${needed}")
