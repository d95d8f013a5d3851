# SPDX-License-Identifier: MIT
# An interpreter with numpy, for the Python package and the tests and
# benchmarks that compute with numpy: the one asked for
# (Python3_EXECUTABLE), else the first python3 on PATH, else the system's,
# whose numpy and pybind11 are Debian packages (an interpreter of pyenv or
# the like has neither).  TUNEPITCH_NUMPY_PYTHON is empty when none has it.
set(candidates ${Python3_EXECUTABLE})
find_program(TUNEPITCH_PATH_PYTHON3 NAMES python3 NO_CACHE)
list(APPEND candidates ${TUNEPITCH_PATH_PYTHON3} /usr/bin/python3)
list(REMOVE_DUPLICATES candidates)
set(TUNEPITCH_NUMPY_PYTHON "")
set(TUNEPITCH_NUMPY_CANDIDATES ${candidates})
foreach(candidate IN LISTS candidates)
    if(EXISTS "${candidate}")
        execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
        if(missing EQUAL 0)
            set(TUNEPITCH_NUMPY_PYTHON ${candidate})
            break()
        endif()
    endif()
endforeach()
unset(candidates)
