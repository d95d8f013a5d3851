#include <dlfcn.h>
#include <stdio.h>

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
    dlclose(library);
    return 0;
}
