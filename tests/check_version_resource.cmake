# SPDX-License-Identifier: MIT
# The DLL's version resource names the project's version as its FileVersion
# and ProductVersion: cmake -DLIBRARY=dll -DVERSION=x.y.z -P this.
file(READ ${LIBRARY} hex HEX)
function(utf16 out text)
    string(HEX "${text}" bytes)
    string(REGEX REPLACE "(..)" "\\100" wide "${bytes}")
    set(${out} ${wide} PARENT_SCOPE)
endfunction()
foreach(key FileVersion ProductVersion)
    utf16(k "${key}")
    utf16(v "${VERSION}")
    # The key, NUL-terminated and padded to four bytes, then the value.
    if(NOT hex MATCHES "${k}(0000)+${v}0000")
        message(FATAL_ERROR "${LIBRARY} has no ${key} ${VERSION} in its version resource")
    endif()
endforeach()
message(STATUS "FileVersion and ProductVersion ${VERSION}")
