# SPDX-License-Identifier: MIT
# Install rules: the library with its SONAME and development links (or the
# DLL with its import library), the headers, a relocatable CMake package, a
# pkg-config file and the licence.  Included only with TUNEPITCH_INSTALL.

install(TARGETS tunepitch EXPORT tunepitchTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES include/tunepitch.h ${CMAKE_CURRENT_BINARY_DIR}/include/tunepitch_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tunepitch COMPONENT Runtime)
# The C runtime's own code a toolchain links into the binaries (its file
# named by the toolchain), beside them and with the licence.
if(TUNEPITCH_RUNTIME_NOTICE)
    if(NOT EXISTS ${TUNEPITCH_RUNTIME_NOTICE})
        message(FATAL_ERROR "tunepitch: the C runtime's licence notice ${TUNEPITCH_RUNTIME_NOTICE} is missing")
    endif()
    foreach(dir IN ITEMS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/doc/tunepitch)
        install(FILES ${TUNEPITCH_RUNTIME_NOTICE} DESTINATION ${dir} RENAME ${TUNEPITCH_RUNTIME_NOTICE_NAME} COMPONENT Runtime)
    endforeach()
endif()
if(TUNEPITCH_DEF_FILE)
    install(FILES ${TUNEPITCH_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()
if(TUNEPITCH_MSVC_IMPORT_LIBRARY)
    install(FILES ${TUNEPITCH_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()

set(TUNEPITCH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tunepitch)
install(EXPORT tunepitchTargets NAMESPACE tunepitch:: DESTINATION ${TUNEPITCH_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(cmake/tunepitchConfig.cmake.in tunepitchConfig.cmake
    INSTALL_DESTINATION ${TUNEPITCH_CMAKE_DIR})
write_basic_package_version_file(tunepitchConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tunepitchConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/tunepitchConfigVersion.cmake
    DESTINATION ${TUNEPITCH_CMAKE_DIR} COMPONENT Development)

# pkg-config: with a relative library directory the file finds the prefix
# from where it lies, so the installed tree can move (cmake --install
# --prefix, staging); directories given absolute stay as given.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(TUNEPITCH_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(TUNEPITCH_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(TUNEPITCH_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(TUNEPITCH_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
set(TUNEPITCH_PC_CFLAGS "")
if(TUNEPITCH_LIBRARY_TYPE STREQUAL "STATIC")
    set(TUNEPITCH_PC_CFLAGS " -DTUNEPITCH_STATIC")
endif()
configure_file(cmake/tunepitch.pc.in tunepitch.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tunepitch.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

# Installed ELF binaries and DLLs are stripped, with their debug
# information in a separate file beside each (cmake/split_debug.cmake).  Called after every
# folder has declared its installs: the LV2 bundle is installed as a folder.
function(tunepitch_install_debug_files)
    if(NOT TUNEPITCH_DEBUG_FILES)
        return()
    endif()
    if(NOT CMAKE_OBJCOPY)
        message(STATUS "tunepitch: no objcopy: installed binaries keep their debug information")
        return()
    endif()
    # A DLL installs with the programs.
    if(TUNEPITCH_BINARY_FORMAT STREQUAL "PE")
        set(library_dir ${CMAKE_INSTALL_BINDIR})
    else()
        set(library_dir ${CMAKE_INSTALL_LIBDIR})
    endif()
    set(binaries "tunepitch|${library_dir}" "tunepitch-demo|${CMAKE_INSTALL_BINDIR}"
        "tunepitch-tune|${CMAKE_INSTALL_BINDIR}" "tunepitch-tuner|${CMAKE_INSTALL_LIBDIR}/lv2/tunepitch-tuner.lv2"
        "tunepitch-tuner-ui|${CMAKE_INSTALL_LIBDIR}/lv2/tunepitch-tuner.lv2")
    foreach(entry IN LISTS binaries)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 target)
        list(GET entry 1 dir)
        if(NOT TARGET ${target})
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${dir}")
            set(dir "\${CMAKE_INSTALL_PREFIX}/${dir}")
        endif()
        install(CODE "set(TUNEPITCH_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(TUNEPITCH_SPLIT_FILE \"\$ENV{DESTDIR}${dir}/$<TARGET_FILE_NAME:${target}>\")
include(\"${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake\")" COMPONENT Runtime)
    endforeach()
endfunction()
