/* SPDX-License-Identifier: MIT */
/*
 * Loading libtunepitch at run time and finding its functions by name, the
 * way a host does it on each platform: dlopen and dlsym on POSIX systems,
 * LoadLibrary and GetProcAddress on Windows.  The one place where the
 * hosts that load the library (the demo, tunepitch-tune, the C host test)
 * differ by platform.
 */
#ifndef TUNEPITCH_LIBRARY_LOADER_H
#define TUNEPITCH_LIBRARY_LOADER_H

#include <string.h>

#if defined(_WIN32)
#  include <windows.h>
#  define TUNEPITCH_LIBRARY_FILE "libtunepitch.dll"
#else
#  include <dlfcn.h>
#  if defined(__APPLE__)
#    define TUNEPITCH_LIBRARY_FILE "libtunepitch.1.dylib"
#  else
#    define TUNEPITCH_LIBRARY_FILE "libtunepitch.so.1"
#  endif
#endif

/* The library, or NULL with tunepitchLoadError() saying why. */
static inline void *tunepitchLoad(void) {
#if defined(_WIN32)
    return (void *)LoadLibraryA(TUNEPITCH_LIBRARY_FILE);
#else
    return dlopen(TUNEPITCH_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
}

static inline const char *tunepitchLoadError(void) {
#if defined(_WIN32)
    static char message[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, GetLastError(), 0,
                             message, sizeof message, NULL);
    return n != 0 ? message : "unknown error";
#else
    const char *message = dlerror();
    return message != NULL ? message : "unknown error";
#endif
}

/* Stores the function `name` into the function pointer at `function`;
 * returns 0 if the library has no such function. */
static inline int tunepitchFind(void *library, const char *name, void *function) {
#if defined(_WIN32)
    FARPROC found = GetProcAddress((HMODULE)library, name);
#else
    void *found = dlsym(library, name);
#endif
    /* Every function pointer has the size of this one on the platforms
     * that load libraries by name; copying its bits is the conversion that
     * POSIX sanctions for dlsym's result. */
    memcpy(function, &found, sizeof found);
    return found != NULL;
}

static inline void tunepitchUnload(void *library) {
#if defined(_WIN32)
    FreeLibrary((HMODULE)library);
#else
    dlclose(library);
#endif
}

#endif /* TUNEPITCH_LIBRARY_LOADER_H */
