/* SPDX-License-Identifier: MIT */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    void *library = dlopen("libtunepitch.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    char *(*snap)(double);
    /* The cast POSIX sanctions for turning dlsym's result into a function pointer. */
    *(void **)(&snap) = dlsym(library, "convertApproxFreqToPitchString");
    if (snap == NULL) return 1;
    printf("441.3 Hz is %s\n", snap(441.3));
    int ok = strcmp(snap(441.3), "A4") == 0;
    dlclose(library);
    return ok ? 0 : 1;
}
