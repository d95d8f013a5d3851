# SPDX-License-Identifier: MIT
# Every code block in the README that follows a line
#   <!-- snippet: path -->
# must be that file of the repository, exactly, so the usage shown cannot
# drift from what the tests build and run.   -DSOURCE_DIR=repository root
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCHALL "<!-- snippet: [^ ]+ -->\n```[a-z]*\n" markers "${readme}")
if(NOT markers)
    message(FATAL_ERROR "the README marks no snippets")
endif()
set(stale "")
foreach(marker IN LISTS markers)
    string(REGEX REPLACE "<!-- snippet: ([^ ]+) -->.*" "\\1" path "${marker}")
    string(FIND "${readme}" "${marker}" at)
    string(LENGTH "${marker}" skip)
    math(EXPR start "${at} + ${skip}")
    string(SUBSTRING "${readme}" ${start} -1 rest)
    string(FIND "${rest}" "```" end)
    string(SUBSTRING "${rest}" 0 ${end} block)
    file(READ ${SOURCE_DIR}/${path} content)
    if(NOT block STREQUAL content)
        list(APPEND stale ${path})
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "README snippets differ from the files: ${stale}")
endif()
list(LENGTH markers n)
message("README snippets match their files: ${n}")
