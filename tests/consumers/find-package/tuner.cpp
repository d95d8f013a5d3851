#include <tunepitch.h>

#include <cstdio>
#include <cstring>

int main() {
    const char *name = convertApproxFreqToPitchString(441.3);  // valid until the next call on this thread
    std::printf("441.3 Hz is %s, tunepitch %d.%d.%d\n", name, TUNEPITCH_VERSION_MAJOR, TUNEPITCH_VERSION_MINOR,
                TUNEPITCH_VERSION_PATCH);
    return std::strcmp(name, "A4") == 0 ? 0 : 1;
}
