/* SPDX-License-Identifier: MIT */
/*
 * A small host: loads libtunepitch at run time by its file name and finds
 * each function by name, as a real tuner does.
 *
 *   tunepitch-demo 441.3 261.0 A4 Bb2 69
 *
 * An argument with a decimal point or ending in "Hz" is a measured
 * frequency, one of digits only (optionally negative) a MIDI note, anything
 * else a pitch name.  Exits 1 if any argument could not be converted.
 * --help and --version answer without loading the library.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "library_loader.h"
#include "tunepitch_version.h"

/* Classifies each command-line argument by its spelling and prints its conversion, using functions
   found in a library opened at run time. Options are answered first, so help and version output
   need no library. After that the library is loaded, the function pointers below are filled in,
   and only then are arguments dispatched to one of three printers. Each printer returns 1 on
   success and 0 after reporting to stderr, and main folds those results into the exit status. The
   handle and the pointers are file-wide state, set once before the first conversion and not used
   after the unload. */
static void *library;

/* Takes the address of a function pointer as void *, so the caller's variable is filled in place.
   A missing name ends the process with status 2, so code after a lookup can call the pointer
   without a null test. */
static void lookup(const char *name, void *function) {
    if (!tunepitchFind(library, name, function)) {
        fprintf(stderr, "tunepitch-demo: %s not found\n", name);
        exit(2);
    }
}

#define RESOLVE(var, name) lookup(name, &(var))

/* The void * in lookup hides these types from the compiler, so each signature must be kept in step
   with the library's export by hand. */
static double (*pitchStringToFreq)(char *);
static double (*approxFreqToPitchFreq)(double);
static char *(*approxFreqToPitchString)(double);
static int (*pitchStringToMidiNote)(char *);
static char *(*midiNoteToPitchString)(int);
static char *(*midiNoteToMidiPitchString)(int);
static char *(*pitchStringToMidiPitchString)(char *);
static char (*pitchClassFromPitchString)(char *);
static char (*modifierFromPitchString)(char *);
static int (*octaveFromPitchString)(char *);

static int isMidiNote(const char *arg) {
    const char *p = arg[0] == '-' ? arg + 1 : arg;
    /* Rejects an empty argument and a lone "-", which would otherwise pass the digit loop without
       a digit. */
    if (*p == '\0') return 0;
    for (; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

static int isFrequency(const char *arg) {
    size_t n = strlen(arg);
    /* The length test keeps arg + n - 2 from pointing before the string. The suffix is
       case-sensitive: "440Hz" matches, while "440hz" falls through to the pitch names. */
    return strchr(arg, '.') != NULL || (n >= 2 && strcmp(arg + n - 2, "Hz") == 0);
}

static int showFrequency(char *arg) {
    char *end;
    double measured = strtod(arg, &end);
    /* end == arg means no number was read, as for "x.y". What follows the number must be nothing
       or exactly "Hz", so "441.3 Hz" in one argument is refused because of the space. */
    if (end == arg || (strcmp(end, "Hz") != 0 && *end != '\0')) {
        fprintf(stderr, "%s: not a frequency\n", arg);
        return 0;
    }
    double pitch = approxFreqToPitchFreq(measured);
    const char *name = approxFreqToPitchString(measured);
    /* Must come before the division by pitch in the cents formula below. */
    if (pitch == 0.0 || name[0] == '\0') {
        fprintf(stderr, "%s: no pitch for this frequency\n", arg);
        return 0;
    }
    /* Cents are 1200 per octave, positive when the measured value is sharp: 441.3 against 440
       gives 1200 * log2(1.00295), about +5.11. */
    printf("%.4f Hz: %s, %.4f Hz, %+.2f cents\n", measured, name, pitch, 1200.0 * log2(measured / pitch));
    return 1;
}

static int showMidiNote(const char *arg) {
    long note = strtol(arg, NULL, 10);
    char pitchName[5], midiPitchName[5];
    /* Checked before the casts to int, which could otherwise change the value. The lower bound is
       written as a subtraction because 2147483648L does not fit a 32-bit long. */
    if (note < -2147483647L - 1 || note > 2147483647L) {
        fprintf(stderr, "%s: not a MIDI note number\n", arg);
        return 0;
    }
    /* Each naming function's text lives until its next call: copy it. */
    strcpy(pitchName, midiNoteToPitchString((int)note));
    strcpy(midiPitchName, midiNoteToMidiPitchString((int)note));
    if (strcmp(pitchName, "err") == 0) {
        fprintf(stderr, "%s: MIDI note cannot be named\n", arg);
        return 0;
    }
    printf("MIDI note %s: %s, MIDI pitch %s\n", arg, pitchName, midiPitchName);
    return 1;
}

static int showPitchName(char *arg) {
    double frequency = pitchStringToFreq(arg);
    /* Zero is the failure value here, so the remaining lookups run only for a name that gave a
       frequency. */
    if (frequency == 0.0) {
        fprintf(stderr, "%s: not a pitch name\n", arg);
        return 0;
    }
    printf("%s: %.4f Hz, MIDI note %d, MIDI pitch %s, fields '%c' '%c' %d\n", arg, frequency,
           pitchStringToMidiNote(arg), pitchStringToMidiPitchString(arg), pitchClassFromPitchString(arg),
           modifierFromPitchString(arg), octaveFromPitchString(arg));
    return 1;
}

static void usage(FILE *to) {
    fprintf(to,
            "Usage: tunepitch-demo ARGUMENT...\n"
            "Converts each argument with libtunepitch, loaded at run time (%s):\n"
            "  a frequency (with a decimal point, or ending in Hz): the nearest pitch and the cents from it;\n"
            "  a MIDI note number (digits, optionally negative): its pitch name and MIDI pitch name;\n"
            "  anything else is a pitch name (A4, Bb2, C#-1): its frequency, MIDI note and fields.\n"
            "Exits 1 if an argument could not be converted, 2 on a wrong call or a library that cannot be loaded.\n"
            "\n"
            "  --help     show this and exit\n"
            "  --version  show the version and exit\n",
            TUNEPITCH_LIBRARY_FILE);
}

/* The options; 0 for arguments to convert, else main's exit status + 1. */
static int options(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        /* The whole command line is scanned before any conversion, so "A4 --help" prints only the
           help. The first option found decides. */
        if (strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 1;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("tunepitch-demo %d.%d.%d\n", TUNEPITCH_VERSION_MAJOR, TUNEPITCH_VERSION_MINOR,
                   TUNEPITCH_VERSION_PATCH);
            return 1;
        }
        /* Only a double dash marks an option; "-5" passes through as a negative MIDI note. */
        if (strncmp(argv[i], "--", 2) == 0) {
            fprintf(stderr, "tunepitch-demo: unknown option %s (try --help)\n", argv[i]);
            return 3;
        }
    }
    if (argc < 2) {
        usage(stderr);
        return 3;
    }
    return 0;
}

int main(int argc, char **argv) {
    int answered = options(argc, argv);
    /* Undoes the offset of one: 1 becomes exit status 0 and 3 becomes 2. */
    if (answered != 0) return answered - 1;
    library = tunepitchLoad();
    if (library == NULL) {
        fprintf(stderr, "tunepitch-demo: cannot load %s: %s\n", TUNEPITCH_LIBRARY_FILE, tunepitchLoadError());
        return 2;
    }
    RESOLVE(pitchStringToFreq, "convertPitchStringToFreq");
    RESOLVE(approxFreqToPitchFreq, "convertApproxFreqToPitchFreq");
    RESOLVE(approxFreqToPitchString, "convertApproxFreqToPitchString");
    RESOLVE(pitchStringToMidiNote, "convertPitchStringToMidiNote");
    RESOLVE(midiNoteToPitchString, "convertMidiNoteToPitchString");
    RESOLVE(midiNoteToMidiPitchString, "convertMidiNoteToMidiPitchString");
    RESOLVE(pitchStringToMidiPitchString, "convertPitchStringToMidiPitchString");
    RESOLVE(pitchClassFromPitchString, "pitchClassFromPitchString");
    RESOLVE(modifierFromPitchString, "modifierFromPitchString");
    RESOLVE(octaveFromPitchString, "octaveFromPitchString");

    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        int ok = isMidiNote(argv[i])    ? showMidiNote(argv[i])
                 : isFrequency(argv[i]) ? showFrequency(argv[i])
                                        : showPitchName(argv[i]);
        /* A failure is remembered but does not stop the loop, so later arguments are still
           converted. */
        failed |= !ok;
    }
    tunepitchUnload(library);
    return failed;
}
