# SPDX-License-Identifier: MIT
# Compares a library built with debug information against the committed
# description of the 1.x interface.
#   cmake -DABIDIFF=abidiff -DBASELINE=file.abi -DLIBRARY=lib.so -DHEADERS=dir [-DEXPECT_CHANGE=ON] -P check_abi.cmake
# Without EXPECT_CHANGE the two must agree; with it abidiff must report a
# change (the test of the check itself).
execute_process(COMMAND ${ABIDIFF} --headers-dir2 ${HEADERS} ${BASELINE} ${LIBRARY}
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE rc)
message("${report}")
if(EXPECT_CHANGE)
    if(rc EQUAL 0)
        message(FATAL_ERROR "abidiff found no change in ${LIBRARY}")
    endif()
    message("abidiff reported the change (exit ${rc})")
elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "the interface of ${LIBRARY} differs from ${BASELINE} (abidiff exit ${rc}); "
                        "a 1.x release must keep it")
else()
    message("the interface matches ${BASELINE}")
endif()
