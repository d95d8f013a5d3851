/* SPDX-License-Identifier: MIT */
/*
 * The library linked in, behind the interface of hosts/library_loader.h,
 * for firmware and WASI, which load nothing: the functions are found by
 * name in a table made from the export list, so the C host checks a linked
 * archive as it checks a loaded library.
 */
#ifndef TUNEPITCH_LINKED_LIBRARY_H
#define TUNEPITCH_LINKED_LIBRARY_H

#include <string.h>

#include "tunepitch.h"

#define TUNEPITCH_LIBRARY_FILE "libtunepitch.a (linked in)"

static inline void *tunepitchLoad(void) {
    static char linked;
    return &linked;
}

static inline const char *tunepitchLoadError(void) { return "none"; }

static inline int tunepitchFind(void *library, const char *name, void *function) {
    (void)library;
    /* NOLINTBEGIN(bugprone-macro-parentheses) */
#define TUNEPITCH_FUNCTION(fn, returns, parameters) \
  if (strcmp(name, #fn) == 0) {                     \
    returns(TUNEPITCH_CALL *found) parameters = fn; \
    memcpy(function, &found, sizeof found);         \
    return 1;                                       \
  }
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION
    /* NOLINTEND(bugprone-macro-parentheses) */
    return 0;
}

static inline void tunepitchUnload(void *library) { (void)library; }

#endif
