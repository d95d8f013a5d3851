/* SPDX-License-Identifier: MIT */
/*
 * A C11 host: the header must compile as C and declare exactly the types a
 * host expects, and the library loaded at run time must resolve every
 * exported name and answer one known call of each.
 */
#include "tunepitch.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

/* Linked in (TUNEPITCH_LINKED) where nothing is loaded at run time. */
#if defined(TUNEPITCH_LINKED)
#  include "linked/linked_library.h"
#else
#  include "library_loader.h"
#endif

/* The header's declarations, held to the export list's types without
 * referring to the symbols.  A type name in a _Generic association cannot
 * be parenthesised. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define TUNEPITCH_FUNCTION(fn, returns, parameters) \
  _Static_assert(_Generic(&(fn), returns(TUNEPITCH_CALL *) parameters : 1, default : 0), #fn " has the wrong type");
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION

/* A pointer of the declared type for every exported function. */
#define TUNEPITCH_FUNCTION(fn, returns, parameters) returns(TUNEPITCH_CALL *fn) parameters;
static struct {
#include "tunepitch_exports.inc"
} lib;
#undef TUNEPITCH_FUNCTION
/* NOLINTEND(bugprone-macro-parentheses) */

static void *library;
static int failures;

static void resolve(const char *name, void *function) {
    if (!tunepitchFind(library, name, function)) {
        printf("FAIL: %s not found\n", name);
        ++failures;
    }
}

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
    library = tunepitchLoad();
    if (library == NULL) {
        printf("FAIL: cannot load %s: %s\n", TUNEPITCH_LIBRARY_FILE, tunepitchLoadError());
        return 1;
    }
#define TUNEPITCH_FUNCTION(fn, returns, parameters) resolve(#fn, &lib.fn);
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION
    if (failures) return 1;

    CHECK(lib.getTunerBundleVersionNumber() == 1.0f, "version 1.0");
    CHECK(same(lib.convertPitchStringToFreq(a4), 440.0001201099854), "A4 frequency");
    CHECK(same(lib.convertPitchToFreq('C', 0, 4), 261.6256103515625), "C4 frequency");
    CHECK(same(lib.convertApproxFreqToPitchFreq(441.3), 440.0), "441.3 Hz snaps to 440.0");
    /* Compared as returned, without a store: an x87 host sees the double
     * itself, not a wider value that only a store would round. */
    CHECK(lib.convertPitchToFreq('C', 0, INT_MAX) == INFINITY, "octave INT_MAX is +infinity as returned");
    {
        volatile double stored = lib.convertPitchToFreq('C', 0, -1030);
        CHECK(lib.convertPitchToFreq('C', 0, -1030) == stored && stored > 0.0, "a subnormal is the same stored or not");
    }
    CHECK(strcmp(lib.convertApproxFreqToPitchString(441.3), "A4") == 0, "441.3 Hz is A4");
    CHECK(lib.convertPitchStringToMidiNote(a4) == 69, "A4 is MIDI note 69");
    CHECK(lib.convertPitchToMidiNote('B', '#', 3) == 60, "B#3 is MIDI note 60");
    CHECK(strcmp(lib.convertMidiNoteToPitchString(1), "C#-1") == 0, "MIDI note 1 is C#-1");
    CHECK(strcmp(lib.convertMidiNoteToMidiPitchString(60), "C5") == 0, "MIDI note 60 is MIDI pitch C5");
    CHECK(strcmp(lib.convertPitchToMidiPitch('B', 'b', 3), "Bb4") == 0, "Bb3 is MIDI pitch Bb4");
    CHECK(strcmp(lib.convertMidiPitchToPitch('C', '#', 0), "C#-1") == 0, "MIDI pitch C#0 is C#-1");
    CHECK(strcmp(lib.convertPitchStringToMidiPitchString(aSharp4), "A#5") == 0, "a#4 is MIDI pitch A#5");
    CHECK(lib.pitchClassFromPitchString(aSharp4) == 'A', "letter of a#4");
    CHECK(lib.modifierFromPitchString(aSharp4) == '#', "modifier of a#4");
    CHECK(lib.octaveFromPitchString(aSharp4) == 4, "octave of a#4");

    tunepitchUnload(library);
    if (failures == 0) printf("c host: every check held\n");
    return failures != 0;
}
