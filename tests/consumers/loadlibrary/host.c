/* SPDX-License-Identifier: MIT */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(void) {
    HMODULE library = LoadLibraryA("libtunepitch.dll");
    if (library == NULL) {
        fprintf(stderr, "cannot load libtunepitch.dll: error %lu\n", GetLastError());
        return 1;
    }
    char *(*snap)(double);
    FARPROC found = GetProcAddress(library, "convertApproxFreqToPitchString");
    if (found == NULL) return 1;
    /* Copies the pointer's bytes, so no cast between function pointer types is needed. */
    memcpy(&snap, &found, sizeof snap); /* from FARPROC to the function's own type */
    printf("441.3 Hz is %s\n", snap(441.3));
    /* The text is compared before the library is unloaded; only the int result is used afterwards. */
    int ok = strcmp(snap(441.3), "A4") == 0;
    FreeLibrary(library);
    return ok ? 0 : 1;
}
