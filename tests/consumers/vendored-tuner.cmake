# SPDX-License-Identifier: MIT
# The host's own part of the vendoring consumers, once tunepitch is added:
# its program, its install, and the check that tunepitch brought no tests,
# tuner or examples into another project.
add_executable(tuner ${CMAKE_CURRENT_LIST_DIR}/find-package/tuner.cpp)
target_link_libraries(tuner PRIVATE tunepitch::tunepitch)
install(TARGETS tuner)

if(TARGET tunepitch-tests OR TARGET tunepitch-engine OR TARGET tunepitch-demo)
    message(FATAL_ERROR "tunepitch built its tests, tuner or examples inside another project")
endif()
