# SPDX-License-Identifier: MIT
# What a macOS host needs of the dylib beyond its interface: the oldest
# macOS it declares, an (ad-hoc) code signature, and header room for
# install_name_tool to write a longer install name, as bundles that ship
# the library rewrite it:
#   cmake -DLIBRARY=dylib -DMINIMUM=10.13 -DOTOOL=llvm-otool -DINSTALL_NAME_TOOL=... -DNM=llvm-nm -P this
function(run out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR err MATCHES "error|truncated|malformed")
        message(FATAL_ERROR "${ARGN}: ${err}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

run(commands ${OTOOL} -l ${LIBRARY})
if(NOT commands MATCHES "(minos|version) ${MINIMUM}\n")
    message(FATAL_ERROR "${LIBRARY} does not declare macOS ${MINIMUM} as its minimum:\n${commands}")
endif()
if(NOT commands MATCHES "LC_CODE_SIGNATURE")
    message(FATAL_ERROR "${LIBRARY} has no code signature")
endif()

get_filename_component(name ${LIBRARY} NAME)
set(copy ${CMAKE_CURRENT_BINARY_DIR}/renamed-${name})
file(COPY_FILE ${LIBRARY} ${copy})
string(REPEAT "/a-long-folder-name" 12 folders)
set(id "@executable_path/../Frameworks${folders}/${name}")
run(ignored ${INSTALL_NAME_TOOL} -id ${id} ${copy})
run(renamed ${OTOOL} -D ${copy})
if(NOT renamed MATCHES "${id}")
    message(FATAL_ERROR "install_name_tool did not write the longer install name:\n${renamed}")
endif()
run(before ${NM} -gU ${LIBRARY})
run(after ${NM} -gU ${copy})
if(NOT before STREQUAL after)
    message(FATAL_ERROR "the exports changed with the install name")
endif()
message(STATUS "macOS ${MINIMUM}, signed, install name rewritable to ${id}")
