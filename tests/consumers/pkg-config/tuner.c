/* SPDX-License-Identifier: MIT */
#include <stdio.h>
#include <string.h>
#include <tunepitch.h>

int main(void) {
    char name[] = "A4";
    double frequency = convertPitchStringToFreq(name);
    /* A4 comes out as 440.0001201099854, so four decimals print 440.0001, not 440.0000. */
    printf("%s is %.4f Hz, MIDI note %d\n", name, frequency, convertPitchStringToMidiNote(name));
    return strcmp(convertMidiNoteToPitchString(69), "A4") == 0 ? 0 : 1;
}
