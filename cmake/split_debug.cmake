# SPDX-License-Identifier: MIT
# Run by the install for each installed ELF binary or DLL (TUNEPITCH_SPLIT_FILE),
# as Debian's packaging does it: the debug information and symbols into
# .debug/NAME.debug beside the binary, where gdb looks, the binary stripped
# of everything that loading does not need, and a link to its debug file.
get_filename_component(dir "${TUNEPITCH_SPLIT_FILE}" DIRECTORY)
get_filename_component(name "${TUNEPITCH_SPLIT_FILE}" NAME)
set(debug "${dir}/.debug/${name}.debug")
file(MAKE_DIRECTORY "${dir}/.debug")
# GNU objcopy stamps a PE file it writes with SOURCE_DATE_EPOCH, or else
# the time: the link's own stamp, 0, is kept unless a packager sets one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} 0)
endif()
foreach(step IN ITEMS "--only-keep-debug;${TUNEPITCH_SPLIT_FILE};${debug}"
                      "--strip-unneeded;--remove-section=.comment;${TUNEPITCH_SPLIT_FILE}"
                      "--add-gnu-debuglink=${debug};${TUNEPITCH_SPLIT_FILE}")
    execute_process(COMMAND "${TUNEPITCH_OBJCOPY}" ${step} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${TUNEPITCH_OBJCOPY} ${step}: ${err}")
    endif()
endforeach()
message(STATUS "Stripped: ${TUNEPITCH_SPLIT_FILE}, debug information in ${debug}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${debug}")
