// SPDX-License-Identifier: MIT
// The fifteen functions as pointers, found by name at run time as a host
// finds them, or bound at link time.  The list of names is generated from
// the library's export list.
#pragma once

#include <dlfcn.h>

#include "tunepitch.h"

struct LibraryFunctions {
#define TUNEPITCH_FUNCTION(name, returns, parameters) decltype(&::name) name = nullptr;
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION
};

// Looks every name up; returns how many are missing.
inline int resolveAll(void *library, LibraryFunctions &f) {
    int missing = 0;
#define TUNEPITCH_FUNCTION(name, returns, parameters)          \
  *reinterpret_cast<void **>(&f.name) = dlsym(library, #name); \
  missing += f.name == nullptr ? 1 : 0;
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION
    return missing;
}

#if defined(TUNEPITCH_LINKED)
inline LibraryFunctions linkedFunctions() {
    LibraryFunctions f;
#  define TUNEPITCH_FUNCTION(name, returns, parameters) f.name = &::name;
#  include "tunepitch_exports.inc"
#  undef TUNEPITCH_FUNCTION
    return f;
}
#endif
