/* SPDX-License-Identifier: MIT */
/*
 * A host built for the MSVC ABI (clang --target=x86_64-pc-windows-msvc,
 * lld-link) against the import library tunepitch.lib, as a Visual Studio
 * project links it.  No Windows SDK and no C runtime: it calls the library
 * and kernel32 only, from an entry point of its own.
 */
#include "tunepitch.h"

__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long handle);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size, unsigned long *written,
                                              void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

int _fltused; /* the MSVC ABI's marker that floating point is used */

static int same(const char *a, const char *b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

static void say(const char *text) {
    unsigned long n = 0, written;
    while (text[n] != 0) ++n;
    WriteFile(GetStdHandle((unsigned long)-11), text, n, &written, 0);
}

void start(void) {
    char a4[] = "A4";
    const int ok = same(convertApproxFreqToPitchString(441.3), "A4") && convertPitchStringToMidiNote(a4) == 69 &&
                   convertPitchToFreq('C', 0, 4) == 261.6256103515625 && convertApproxFreqToPitchFreq(441.3) == 440.0 &&
                   same(convertMidiNoteToPitchString(61), "C#4");
    say(ok ? "an MSVC-ABI host: 441.3 Hz is A4\n" : "an MSVC-ABI host: wrong results\n");
    ExitProcess(ok ? 0 : 1);
}
