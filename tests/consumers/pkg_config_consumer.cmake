# SPDX-License-Identifier: MIT
# Builds the pkg-config consumer from the staged installation exactly as
# build.sh says, then runs it.  -DSTAGING=prefix -DLIBDIR=lib -DSOURCE=dir -DWORK=dir
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/tuner.c ${SOURCE}/build.sh DESTINATION ${WORK})
set(ENV{PKG_CONFIG_PATH} ${STAGING}/${LIBDIR}/pkgconfig)

execute_process(COMMAND pkg-config --cflags --libs tunepitch OUTPUT_VARIABLE flags RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know tunepitch")
endif()
if(flags MATCHES "stdc\\+\\+")
    message(FATAL_ERROR "pkg-config asks for the C++ runtime: ${flags}")
endif()

execute_process(COMMAND sh build.sh WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "build.sh failed")
endif()
set(ENV{LD_LIBRARY_PATH} ${STAGING}/${LIBDIR})
execute_process(COMMAND ./tuner WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the pkg-config consumer failed")
endif()
