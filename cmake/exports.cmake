# SPDX-License-Identifier: MIT
# The one export list and everything made from it: the linker's export
# control (version script, module-definition file, exported-symbols list,
# each where a probe link shows the linker takes it), and the function
# tables that the tests and the web package read.
#
# src/boundary/exports.txt has a line per exported function: its name, its
# result and its parameters, in the words float, double, int, char and text
# (char *).
set(TUNEPITCH_EXPORTS_FILE ${PROJECT_SOURCE_DIR}/src/boundary/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TUNEPITCH_EXPORTS_FILE})
file(STRINGS ${TUNEPITCH_EXPORTS_FILE} _lines)
set(TUNEPITCH_EXPORTS "")
set(_x "")
set(_js "")
foreach(_line IN LISTS _lines)
    string(REGEX MATCHALL "[^ ]+" _words "${_line}")
    list(POP_FRONT _words _name _returns)
    list(APPEND TUNEPITCH_EXPORTS ${_name})
    # In C, text is char * and no parameters is void.
    string(REGEX REPLACE "^text$" "char *" _c_returns "${_returns}")
    list(TRANSFORM _words REPLACE "^text$" "char *" OUTPUT_VARIABLE _c_params)
    if(NOT _c_params)
        set(_c_params void)
    endif()
    list(JOIN _c_params ", " _c_params)
    list(TRANSFORM _words REPLACE "^(.+)$" "'\\1'" OUTPUT_VARIABLE _js_params)
    list(JOIN _js_params ", " _js_params)
    # TUNEPITCH_FUNCTION(name, result type, (parameter types))
    string(APPEND _x "TUNEPITCH_FUNCTION(${_name}, ${_c_returns}, (${_c_params}))\n")
    string(APPEND _js "    ${_name}: [[${_js_params}], '${_returns}'],\n")
endforeach()

# For C and C++: an X-macro line per function.
set(TUNEPITCH_EXPORTS_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TUNEPITCH_EXPORTS_INCLUDE_DIR}/tunepitch_exports.inc CONTENT "${_x}")
# For the web package: argument and result kinds by name.
set(TUNEPITCH_EXPORTS_JS ${PROJECT_BINARY_DIR}/generated/signatures.js)
file(CONFIGURE OUTPUT ${TUNEPITCH_EXPORTS_JS}
     CONTENT "// Generated from the export list: the parameter and result types of each\n// function, in the words float, double, int, char and text (char *).\nexport const signatures = {\n${_js}};\n")

# Linker options go in only where the linker at hand takes them (written
# -Wl, which every compiler driver here passes on as it is), probed by
# linking a shared library as the real one is (some drivers take an option
# for a shared library only).
function(tunepitch_shared_link_accepts variable)
    if(NOT DEFINED ${variable})
        set(probe ${CMAKE_CURRENT_BINARY_DIR}/probe/probe.cpp)
        file(WRITE ${probe} "extern \"C\" int tunepitchProbe() { return 0; }\n")
        try_compile(accepted ${CMAKE_CURRENT_BINARY_DIR}/probe/${variable} SOURCES ${probe}
            LINK_OPTIONS -shared ${ARGN} CMAKE_FLAGS -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
        set(${variable} ${accepted} CACHE INTERNAL "linker takes ${ARGN}")
        message(STATUS "tunepitch: the linker takes ${ARGN}: ${accepted}")
    endif()
endfunction()
function(tunepitch_link_option_if_accepted target variable)
    tunepitch_shared_link_accepts(${variable} ${ARGN})
    if(${variable})
        target_link_options(${target} PRIVATE ${ARGN})
    endif()
endfunction()

if(TUNEPITCH_LIBRARY_TYPE STREQUAL "SHARED")
    if(TUNEPITCH_BINARY_FORMAT STREQUAL "ELF")
        list(JOIN TUNEPITCH_EXPORTS ";\n    " _global)
        set(TUNEPITCH_VERSION_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/tunepitch.map)
        file(CONFIGURE OUTPUT ${TUNEPITCH_VERSION_SCRIPT}
             CONTENT "TUNEPITCH_1 {\n  global:\n    ${_global};\n  local:\n    *;\n};\n")
        set_property(TARGET tunepitch APPEND PROPERTY LINK_DEPENDS ${TUNEPITCH_VERSION_SCRIPT})
        # Probed with a script of its own: some linkers reject one that names
        # symbols the probe program lacks.
        set(_probe ${CMAKE_CURRENT_BINARY_DIR}/probe.map)
        file(CONFIGURE OUTPUT ${_probe} CONTENT "TUNEPITCH_PROBE {\n  local:\n    *;\n};\n")
        tunepitch_shared_link_accepts(TUNEPITCH_LINKER_VERSION_SCRIPT "-Wl,--version-script=${_probe}")
        if(TUNEPITCH_LINKER_VERSION_SCRIPT)
            target_link_options(tunepitch PRIVATE "-Wl,--version-script=${TUNEPITCH_VERSION_SCRIPT}")
        else()
            message(STATUS "tunepitch: the linker takes no version script; visibility alone keeps the "
                           "export table, and the interface check holds it to the fifteen names")
        endif()
        tunepitch_link_option_if_accepted(tunepitch TUNEPITCH_LINKER_AS_NEEDED "-Wl,--as-needed")
        # Bound at load, with the relocations read-only after: a first call
        # made in a signal handler must not run the loader's lazy binding,
        # which takes kilobytes of a small alternate stack.
        tunepitch_link_option_if_accepted(tunepitch TUNEPITCH_LINKER_Z_NOW "-Wl,-z,now")
        tunepitch_link_option_if_accepted(tunepitch TUNEPITCH_LINKER_Z_RELRO "-Wl,-z,relro")
        # -z defs catches an undefined symbol at link time.
        if(TUNEPITCH_CXX_Z_DEFS)
            tunepitch_link_option_if_accepted(tunepitch TUNEPITCH_LINKER_Z_DEFS "-Wl,-z,defs")
        endif()
    elseif(TUNEPITCH_BINARY_FORMAT STREQUAL "PE")
        # A module-definition file from the same list, and a DLL that needs
        # nothing beside it but system DLLs: the GCC runtime and the thread
        # library that MinGW's thread-local storage calls are linked in.
        list(JOIN TUNEPITCH_EXPORTS "\n    " _exports)
        set(TUNEPITCH_DEF_FILE ${CMAKE_CURRENT_BINARY_DIR}/tunepitch.def)
        file(CONFIGURE OUTPUT ${TUNEPITCH_DEF_FILE} CONTENT "LIBRARY libtunepitch\nEXPORTS\n    ${_exports}\n")
        target_sources(tunepitch PRIVATE ${TUNEPITCH_DEF_FILE})
        # The import library a Visual Studio project links, from the same
        # .def, for the DLL's machine (on x86 llvm-dlltool gives the C
        # names the MSVC ABI's leading underscore).
        find_program(TUNEPITCH_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
            set(TUNEPITCH_DLLTOOL_MACHINE arm64)
        elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
            set(TUNEPITCH_DLLTOOL_MACHINE i386:x86-64)
        else()
            set(TUNEPITCH_DLLTOOL_MACHINE i386)
        endif()
        if(TUNEPITCH_DLLTOOL)
            set(TUNEPITCH_MSVC_IMPORT_LIBRARY ${CMAKE_CURRENT_BINARY_DIR}/tunepitch.lib)
            add_custom_command(OUTPUT ${TUNEPITCH_MSVC_IMPORT_LIBRARY}
                COMMAND ${TUNEPITCH_DLLTOOL} -m ${TUNEPITCH_DLLTOOL_MACHINE} -d ${TUNEPITCH_DEF_FILE} -D libtunepitch.dll
                    -l ${TUNEPITCH_MSVC_IMPORT_LIBRARY}
                DEPENDS ${TUNEPITCH_DEF_FILE} COMMENT "the MSVC import library tunepitch.lib")
            add_custom_target(tunepitch-msvc-import-library ALL DEPENDS ${TUNEPITCH_MSVC_IMPORT_LIBRARY})
        else()
            message(STATUS "tunepitch: llvm-dlltool (llvm-14) not found: no MSVC import library tunepitch.lib")
        endif()
        # FileVersion and ProductVersion from project().
        enable_language(RC)
        configure_file(cmake/tunepitch.rc.in tunepitch.rc @ONLY)
        target_sources(tunepitch PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tunepitch.rc)
        tunepitch_link_option_if_accepted(tunepitch TUNEPITCH_LINKER_STATIC_RUNTIME -static)
        # The debug information (the MinGW runtime's objects carry some too)
        # goes into a separate file on install (cmake/install.cmake).
    elseif(TUNEPITCH_BINARY_FORMAT STREQUAL "MachO")
        list(TRANSFORM TUNEPITCH_EXPORTS PREPEND "_" OUTPUT_VARIABLE _symbols)
        list(JOIN _symbols "\n" _symbols)
        set(TUNEPITCH_EXPORTED_SYMBOLS ${CMAKE_CURRENT_BINARY_DIR}/tunepitch.exp)
        file(CONFIGURE OUTPUT ${TUNEPITCH_EXPORTED_SYMBOLS} CONTENT "${_symbols}\n")
        set_property(TARGET tunepitch APPEND PROPERTY LINK_DEPENDS ${TUNEPITCH_EXPORTED_SYMBOLS})
        set(TUNEPITCH_PROBE_SYMBOLS ${CMAKE_CURRENT_BINARY_DIR}/probe.exp)
        file(CONFIGURE OUTPUT ${TUNEPITCH_PROBE_SYMBOLS} CONTENT "_tunepitchProbe\n")
        # Through the compiler driver, or straight to ld64 where the link
        # rule calls it itself (macOS from Linux).
        tunepitch_shared_link_accepts(TUNEPITCH_LINKER_EXPORTED_SYMBOLS
            "-Wl,-exported_symbols_list,${TUNEPITCH_PROBE_SYMBOLS}")
        tunepitch_shared_link_accepts(TUNEPITCH_LD64_EXPORTED_SYMBOLS -exported_symbols_list ${TUNEPITCH_PROBE_SYMBOLS})
        if(TUNEPITCH_LINKER_EXPORTED_SYMBOLS)
            target_link_options(tunepitch PRIVATE "-Wl,-exported_symbols_list,${TUNEPITCH_EXPORTED_SYMBOLS}")
        elseif(TUNEPITCH_LD64_EXPORTED_SYMBOLS)
            target_link_options(tunepitch PRIVATE -exported_symbols_list ${TUNEPITCH_EXPORTED_SYMBOLS})
        else()
            message(STATUS "tunepitch: the linker takes no exported-symbols list; visibility alone keeps the "
                           "export table, and the interface check holds it to the fifteen names")
        endif()
        set_target_properties(tunepitch PROPERTIES
            INSTALL_NAME_DIR "@rpath"
            BUILD_WITH_INSTALL_NAME_DIR ON
            MACHO_COMPATIBILITY_VERSION ${PROJECT_VERSION_MAJOR}.0.0
            MACHO_CURRENT_VERSION ${PROJECT_VERSION})
    endif()
endif()
