// SPDX-License-Identifier: MIT
#include <tunepitch.h>

#include <cstdio>
#include <cstring>

int main() {
    const char *name = convertApproxFreqToPitchString(441.3);  // valid until the next call on this thread
    // The text parameters are char *, so C++ passes a char array, not a literal.
    char a4[] = "A4";
    std::printf("441.3 Hz is %s, A4 is MIDI note %d, tunepitch %d.%d.%d\n", name, convertPitchStringToMidiNote(a4),
                TUNEPITCH_VERSION_MAJOR, TUNEPITCH_VERSION_MINOR, TUNEPITCH_VERSION_PATCH);
    return std::strcmp(name, "A4") == 0 && convertPitchStringToMidiNote(a4) == 69 ? 0 : 1;
}
