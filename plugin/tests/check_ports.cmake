# SPDX-License-Identifier: MIT
# The description's ports are those of the last line of plugin/ports.txt,
# whose versions rise, each even and at least 2: a change of ports with no
# new version fails here.  cmake -DPORTS=ports.txt -DDESCRIPTION=tunepitch-tuner.ttl -P this (the built one).
file(READ ${DESCRIPTION} text)
# Turtle's semicolons would split CMake's lists.
string(REPLACE ";" "," text "${text}")
string(REGEX MATCHALL "a lv2:[A-Za-z]+Port, lv2:[A-Za-z]+Port ,[ \n]*lv2:index [0-9]+ ,[ \n]*lv2:symbol \"[a-z0-9_]+\""
    blocks "${text}")
set(described "")
set(expected 0)
foreach(block IN LISTS blocks)
    string(REGEX REPLACE "^a lv2:([A-Za-z]+)Port, lv2:([A-Za-z]+)Port ,[ \n]*lv2:index ([0-9]+) ,[ \n]*lv2:symbol \"([a-z0-9_]+)\"$"
        "\\3;\\4:\\1:\\2" fields "${block}")
    list(GET fields 0 index)
    list(GET fields 1 port)
    if(NOT index EQUAL expected)
        message(FATAL_ERROR "port ${port} has index ${index}, not ${expected}: the ports are listed in index order")
    endif()
    math(EXPR expected "${expected} + 1")
    string(APPEND described " ${port}")
endforeach()
string(STRIP "${described}" described)

file(STRINGS ${PORTS} lines REGEX "^[0-9]")
set(previous 0)
foreach(line IN LISTS lines)
    string(REGEX MATCH "^[0-9]+" version "${line}")
    math(EXPR odd "${version} % 2")
    if(version LESS_EQUAL previous OR odd OR version LESS 2)
        message(FATAL_ERROR "version ${version} in ${PORTS}: each is even, at least 2 and above the one before")
    endif()
    set(previous ${version})
    string(REGEX REPLACE "^[0-9]+ " "" ports "${line}")
endforeach()
if(NOT ports STREQUAL described)
    message(FATAL_ERROR "the ports changed and lv2:minorVersion did not: add a line to ${PORTS} with version "
        "${previous} + 2 and these ports:\n${described}\n(the last line has ${ports})")
endif()
message(STATUS "lv2:minorVersion ${previous}: ${described}")
