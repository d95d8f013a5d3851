# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# The library's share of a linked firmware image, read from the linker's
# map: flash is its code, constants and the initial values of its data;
# RAM is its data and zeroed data.  Without DOC, prints the figures; with
# it, fails unless DOC's row for PRESET states them ("N bytes of flash and
# M bytes of RAM").
#   cmake -DMAP=firmware.map [-DDOC=docs/platforms.md -DPRESET=name] -P firmware_size.cmake
file(READ ${MAP} map)
# Only the placed sections: the map starts with the discarded ones.
string(FIND "${map}" "Linker script and memory map" start)
string(SUBSTRING "${map}" ${start} -1 map)
# An input section is " .name [address] size file"; a long name puts the
# address and size on the next line.
string(REGEX MATCHALL "\n \\.[A-Za-z_.]+[^ \n]*[ \n]+0x[0-9a-f]+ +0x[0-9a-f]+ [^\n]*libtunepitch\\.a\\([^)\n]*\\)" entries "${map}")
set(flash 0)
set(ram 0)
foreach(entry IN LISTS entries)
    string(REGEX MATCH "^\n (\\.[^ \n]+)" name "${entry}")
    set(name ${CMAKE_MATCH_1})
    string(REGEX MATCH "0x[0-9a-f]+ +0x([0-9a-f]+) " size "${entry}")
    math(EXPR size "0x${CMAKE_MATCH_1}")
    if(name MATCHES "^\\.(text|rodata|ARM\\.ex)")
        math(EXPR flash "${flash} + ${size}")
    elseif(name MATCHES "^\\.(data|got)")
        math(EXPR flash "${flash} + ${size}")
        math(EXPR ram "${ram} + ${size}")
    elseif(name MATCHES "^\\.bss")
        math(EXPR ram "${ram} + ${size}")
    endif()
endforeach()
if(flash EQUAL 0)
    message(FATAL_ERROR "${MAP} places nothing of libtunepitch.a")
endif()
# Thousands separated, as the docs write numbers.
function(grouped value out)
    string(REGEX REPLACE "([0-9])([0-9][0-9][0-9])$" "\\1,\\2" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
grouped(${flash} flash_text)
grouped(${ram} ram_text)
set(figures "${flash_text} bytes of flash and ${ram_text} bytes of RAM")
message("libtunepitch in the linked firmware: ${figures}")
if(DOC)
    file(STRINGS ${DOC} rows REGEX "^\\|.*`${PRESET}`")
    if(NOT rows MATCHES "[0-9,]+ bytes of flash and [0-9,]+ bytes of RAM")
        message(FATAL_ERROR "${DOC} has no row for `${PRESET}` stating its flash and RAM")
    endif()
    if(NOT rows MATCHES "${figures}")
        string(REGEX MATCH "[0-9,]+ bytes of flash and [0-9,]+ bytes of RAM" stated "${rows}")
        message(FATAL_ERROR "${DOC} states ${stated} for `${PRESET}`; the linked firmware has ${figures}")
    endif()
endif()
