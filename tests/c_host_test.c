/* SPDX-License-Identifier: MIT */
/*
 * A C11 host: the header must compile as C and declare exactly the types a
 * host expects, and the library loaded at run time must resolve all fifteen
 * names and answer one known call of each.
 */
#include "tunepitch.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "library_loader.h"

/* The header's declarations, checked without referring to the symbols.  A
 * type name in a _Generic association cannot be parenthesised. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define DECLARED_AS(fn, type) _Static_assert(_Generic(&(fn), type : 1, default : 0), #fn " has the wrong type")
/* NOLINTEND(bugprone-macro-parentheses) */
DECLARED_AS(getTunerBundleVersionNumber, float (*)(void));
DECLARED_AS(convertPitchStringToFreq, double (*)(char *));
DECLARED_AS(convertPitchToFreq, double (*)(char, char, int));
DECLARED_AS(convertApproxFreqToPitchFreq, double (*)(double));
DECLARED_AS(convertApproxFreqToPitchString, char *(*)(double));
DECLARED_AS(convertPitchStringToMidiNote, int (*)(char *));
DECLARED_AS(convertPitchToMidiNote, int (*)(char, char, int));
DECLARED_AS(convertMidiNoteToPitchString, char *(*)(int));
DECLARED_AS(convertMidiNoteToMidiPitchString, char *(*)(int));
DECLARED_AS(convertPitchToMidiPitch, char *(*)(char, char, int));
DECLARED_AS(convertMidiPitchToPitch, char *(*)(char, char, int));
DECLARED_AS(convertPitchStringToMidiPitchString, char *(*)(char *));
DECLARED_AS(pitchClassFromPitchString, char (*)(char *));
DECLARED_AS(modifierFromPitchString, char (*)(char *));
DECLARED_AS(octaveFromPitchString, int (*)(char *));

static void *library;
static int failures;

static void resolve(const char *name, void *function) {
    if (!tunepitchFind(library, name, function)) {
        printf("FAIL: %s not found\n", name);
        ++failures;
    }
}

#define RESOLVE(fn) resolve(#fn, &fn##Ptr)

/* Doubles compared bit for bit.  Passing both as double arguments also
 * drops any excess precision that an x87 caller carries in a constant. */
static int same(double a, double b) {
    unsigned long long x, y;
    memcpy(&x, &a, sizeof x);
    memcpy(&y, &b, sizeof y);
    return x == y;
}
#define CHECK(ok, what)           \
  do {                            \
    if (!(ok)) {                  \
      printf("FAIL: %s\n", what); \
      ++failures;                 \
    }                             \
  } while (0)

int main(void) {
    char a4[] = "A4", aSharp4[] = "a#4";
    float (*getTunerBundleVersionNumberPtr)(void);
    double (*convertPitchStringToFreqPtr)(char *);
    double (*convertPitchToFreqPtr)(char, char, int);
    double (*convertApproxFreqToPitchFreqPtr)(double);
    char *(*convertApproxFreqToPitchStringPtr)(double);
    int (*convertPitchStringToMidiNotePtr)(char *);
    int (*convertPitchToMidiNotePtr)(char, char, int);
    char *(*convertMidiNoteToPitchStringPtr)(int);
    char *(*convertMidiNoteToMidiPitchStringPtr)(int);
    char *(*convertPitchToMidiPitchPtr)(char, char, int);
    char *(*convertMidiPitchToPitchPtr)(char, char, int);
    char *(*convertPitchStringToMidiPitchStringPtr)(char *);
    char (*pitchClassFromPitchStringPtr)(char *);
    char (*modifierFromPitchStringPtr)(char *);
    int (*octaveFromPitchStringPtr)(char *);

    library = tunepitchLoad();
    if (library == NULL) {
        printf("FAIL: cannot load %s: %s\n", TUNEPITCH_LIBRARY_FILE, tunepitchLoadError());
        return 1;
    }
    RESOLVE(getTunerBundleVersionNumber);
    RESOLVE(convertPitchStringToFreq);
    RESOLVE(convertPitchToFreq);
    RESOLVE(convertApproxFreqToPitchFreq);
    RESOLVE(convertApproxFreqToPitchString);
    RESOLVE(convertPitchStringToMidiNote);
    RESOLVE(convertPitchToMidiNote);
    RESOLVE(convertMidiNoteToPitchString);
    RESOLVE(convertMidiNoteToMidiPitchString);
    RESOLVE(convertPitchToMidiPitch);
    RESOLVE(convertMidiPitchToPitch);
    RESOLVE(convertPitchStringToMidiPitchString);
    RESOLVE(pitchClassFromPitchString);
    RESOLVE(modifierFromPitchString);
    RESOLVE(octaveFromPitchString);
    if (failures) return 1;

    CHECK(getTunerBundleVersionNumberPtr() == 1.0f, "version 1.0");
    CHECK(same(convertPitchStringToFreqPtr(a4), 440.0001201099854), "A4 frequency");
    CHECK(same(convertPitchToFreqPtr('C', 0, 4), 261.6256103515625), "C4 frequency");
    CHECK(same(convertApproxFreqToPitchFreqPtr(441.3), 440.0), "441.3 Hz snaps to 440.0");
    /* Compared as returned, without a store: an x87 host sees the double
     * itself, not a wider value that only a store would round. */
    CHECK(convertPitchToFreqPtr('C', 0, INT_MAX) == INFINITY, "octave INT_MAX is +infinity as returned");
    {
        volatile double stored = convertPitchToFreqPtr('C', 0, -1030);
        CHECK(convertPitchToFreqPtr('C', 0, -1030) == stored && stored > 0.0, "a subnormal is the same stored or not");
    }
    CHECK(strcmp(convertApproxFreqToPitchStringPtr(441.3), "A4") == 0, "441.3 Hz is A4");
    CHECK(convertPitchStringToMidiNotePtr(a4) == 69, "A4 is MIDI note 69");
    CHECK(convertPitchToMidiNotePtr('B', '#', 3) == 60, "B#3 is MIDI note 60");
    CHECK(strcmp(convertMidiNoteToPitchStringPtr(1), "C#-1") == 0, "MIDI note 1 is C#-1");
    CHECK(strcmp(convertMidiNoteToMidiPitchStringPtr(60), "C5") == 0, "MIDI note 60 is MIDI pitch C5");
    CHECK(strcmp(convertPitchToMidiPitchPtr('B', 'b', 3), "Bb4") == 0, "Bb3 is MIDI pitch Bb4");
    CHECK(strcmp(convertMidiPitchToPitchPtr('C', '#', 0), "C#-1") == 0, "MIDI pitch C#0 is C#-1");
    CHECK(strcmp(convertPitchStringToMidiPitchStringPtr(aSharp4), "A#5") == 0, "a#4 is MIDI pitch A#5");
    CHECK(pitchClassFromPitchStringPtr(aSharp4) == 'A', "letter of a#4");
    CHECK(modifierFromPitchStringPtr(aSharp4) == '#', "modifier of a#4");
    CHECK(octaveFromPitchStringPtr(aSharp4) == 4, "octave of a#4");

    tunepitchUnload(library);
    if (failures == 0) printf("c host: every check held\n");
    return failures != 0;
}
