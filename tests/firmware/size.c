/* SPDX-License-Identifier: MIT */
/* A firmware that calls FUNCTIONS of the library (0, 1 or all 15), linked
 * as a vendor links it (sections collected), so that its map shows what
 * those calls cost: the library's sections and the parts of newlib and
 * libgcc they bring, over the image that calls none.  The inputs come
 * through volatile objects, so nothing is computed at build time. */
#include "tunepitch.h"

#if FUNCTIONS >= 1
static volatile double frequency = 441.3;
#endif
#if FUNCTIONS >= 15
static volatile int number = 4;
static char name[] = "A4";
#endif
/* Results are stored, not combined: arithmetic here would bring helpers
 * of its own. */
volatile const char *text;
volatile double hertz;
volatile float version;
volatile int integer;
volatile char letter;

int main(void) {
#if FUNCTIONS >= 1
    text = convertApproxFreqToPitchString(frequency);
#endif
#if FUNCTIONS >= 15
    version = getTunerBundleVersionNumber();
    hertz = convertPitchStringToFreq(name);
    hertz = convertPitchToFreq(name[0], 0, number);
    hertz = convertApproxFreqToPitchFreq(frequency);
    integer = convertPitchStringToMidiNote(name);
    integer = convertPitchToMidiNote(name[0], 0, number);
    text = convertMidiNoteToPitchString(number);
    text = convertMidiNoteToMidiPitchString(number);
    text = convertPitchToMidiPitch(name[0], 0, number);
    text = convertMidiPitchToPitch(name[0], 0, number);
    text = convertPitchStringToMidiPitchString(name);
    letter = pitchClassFromPitchString(name);
    letter = modifierFromPitchString(name);
    integer = octaveFromPitchString(name);
#endif
    return 0;
}
