/* SPDX-License-Identifier: MIT */
/* For report.h's sigset_t, POSIX: -pthread implies it, a build without PortAudio has none. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */
#include "options.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "feed.h"
#include "report.h"
#include "tunepitch_strum.h"
#include "tunepitch_version.h"

/* The names of the instruments (each once: an instrument's tunings are
 * adjacent in the table) or of the temperaments, ", " between them. */
static const char *choices(int temperaments) {
    /* The buffer is static, so the returned text stays valid until the next call, and a call for
       instruments overwrites the temperaments. Copy the text or use it up before calling again; no
       message here needs both lists at once. */
    static char text[256];
    size_t used = 0;
    text[0] = '\0';
    const size_t count = temperaments ? TUNEPITCH_TEMPERAMENT_COUNT : tunepitchTuningPresetCount();
    for (size_t i = 0; i < count; ++i) {
        const char *name = temperaments ? tunepitchTemperamentName((int)i) : tunepitchTuningPreset(i)->instrument;
        /* Comparing with the table entry just before is enough because equal instruments are
           adjacent: entries X, X, X, Y write X once and then Y. The test on i keeps the first
           entry from looking before the table. */
        if (!temperaments && i > 0 && strcmp(name, tunepitchTuningPreset(i - 1)->instrument) == 0) continue;
        const int n = snprintf(text + used, sizeof text - used, "%s%s", used > 0 ? ", " : "", name);
        /* snprintf returns the length the whole piece would need, so the position moves on only
           when the piece fitted with its terminator. This keeps used below 256 and the remaining
           size from wrapping round; after a piece that was cut, a later name is written over it
           from the same place. */
        if (n > 0 && (size_t)n < sizeof text - used) used += (size_t)n;
    }
    return text;
}

/* The tunings of the instrument of table entry `first`, ", " between them. */
static const char *tuningsOf(const TunepitchTuningPreset *first) {
    /* A buffer apart from the one in choices(), with the same rule: the text holds until the next
       call. */
    static char text[256];
    size_t used = 0;
    text[0] = '\0';
    /* The index comes from subtracting pointers, so `first` must point into the preset table
       itself, not at a copy of an entry. The walk starts there, so tunings listed before `first`
       would be left out. */
    for (size_t i = (size_t)(first - tunepitchTuningPreset(0)); i < tunepitchTuningPresetCount(); ++i) {
        const TunepitchTuningPreset *p = tunepitchTuningPreset(i);
        /* An instrument's tunings are adjacent, so the first other instrument ends the list. */
        if (strcmp(p->instrument, first->instrument) != 0) break;
        const int n = snprintf(text + used, sizeof text - used, "%s%s", used > 0 ? ", " : "", p->tuning);
        if (n > 0 && (size_t)n < sizeof text - used) used += (size_t)n;
    }
    return text;
}

/* The arguments after the text fill its conversions strictly in order, from the two %g of --a4 to
   the channel limit. A line moved or added with a limit in it needs its argument moved or added at
   the matching place. */
static void usage(void) {
    const char *temperaments = choices(1);
    emit(
        "usage: tunepitch-tune [OPTION]... FILE         a recording (WAV, FLAC, AIFF, Ogg and the rest of "
        "libsndfile's)\n"
        "       tunepitch-tune [OPTION]... --rate HZ --channels N -   raw 16-bit little-endian PCM on standard "
        "input\n"
        "       tunepitch-tune [OPTION]... [--device DEV] [--rate HZ]   a capture device (PortAudio)\n"
        "       tunepitch-tune --tone [NAME] [--a4 HZ] [--transpose N] [--device DEV]\n"
        "       tunepitch-tune --list-devices | --list-instruments | --version | --help\n"
        "  --list           one line per note when it ends: onset s, name, MIDI note, median Hz, median cents,\n"
        "                   target, target Hz, then string N, degree N and in-tune where they apply\n"
        "  --trace          one line per change of the display: time s, then name Hz cents target target-Hz\n"
        "                   and the same marks, or -\n"
        "  --json           --list or --trace rows as JSON objects, one a line: time, name, midi, hz, cents,\n"
        "                   target, target_hz, string, degree, in_tune, level\n"
        "  --a4 HZ          the reference pitch, %g to %g (440)\n"
        "  --transpose N    show the written note of a transposing instrument: sounding + N semitones, %d to "
        "%d\n"
        "                   (2 for B-flat, 9 for E-flat, 7 for F)\n"
        "  --flats          name notes with flats (Bb) rather than sharps (A#)\n"
        "  --instrument NAME   tune its strings: the nearest string's note is the target (--list-instruments)\n"
        "  --tuning NAME|NOTES the instrument's tuning NAME, or strings written thickest first (\"D2 A2 D3 G3 B3 "
        "E4\")\n"
        "  --capo N         raise every string N semitones, 0 to %d\n"
        "  --target NOTE|HZ the cents against one written note (A4, Bb3) or sounding frequency, an octave either "
        "way\n"
        "  --temperament NAME  the targets' temperament, equal by default, one of\n"
        "                   %s\n"
        "  --key NOTE       the temperament's key (C)\n"
        "  --scala FILE     targets on the nearest degree of a Scala scale (.scl)\n"
        "  --kbm FILE       its keyboard mapping (.kbm; default: degree 0 on middle C, A4 at --a4)\n"
        "  --in-tune CENTS  the in-tune mark's range either side of the target, above 0 to %g (%g)\n"
        "  --strum[=auto|all|one]  every string at once (--instrument, --tuning; a guitar by default): one line\n"
        "                   per strum, onset s, then each string's number:target and cents, or - for one not heard;\n"
        "                   --trace: a line per change, time s, all or one (a string alone), then the strings;\n"
        "                   --json: objects; on a terminal a needle per string, the meter for a string alone;\n"
        "                   =all and =one force either view, auto (the default) switches by itself\n"
        "  --channel N      tune channel N (from 1) of a multichannel input rather than their mix\n"
        "  --rate HZ, --channels N   the format of raw PCM on standard input (%d to %d Hz, 1 to %d);\n"
        "                   --rate also the rate to open a capture device at (its own by default)\n"
        "  --device DEV     the capture (or, with --tone, playback) device: its number or part of its name\n"
        "  --list-devices   every device: number, inputs, outputs, default rate, default in or out, name\n"
        "  --list-instruments   every instrument and tuning: instrument, tuning, strings thickest first\n"
        "  --tone [NAME]    play the reference pitch (A4) or the note NAME (C4, F#3, Bb2) until Ctrl-C\n"
        "  --version        the version\n",
        TUNEPITCH_TUNER_MIN_A4, TUNEPITCH_TUNER_MAX_A4, TUNEPITCH_TUNER_MIN_TRANSPOSE, TUNEPITCH_TUNER_MAX_TRANSPOSE,
        TUNEPITCH_TUNING_MAX_CAPO, temperaments, TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS, TUNEPITCH_TUNER_IN_TUNE_CENTS,
        TUNEPITCH_TUNER_MIN_RATE, TUNEPITCH_TUNER_MAX_RATE, MAX_CHANNELS);
}

/* Plain decimal only: digits, a '-' first where `negative`, and a point
 * with digits after it where `fraction`; no '+', space, hex, exponent,
 * infinity or NaN, which strtod would take. */
static int plainDecimal(const char *text, int negative, int fraction) {
    const char *p = text;
    if (negative && *p == '-') ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    /* At least one digit must come before any point, so an empty text, "-" and ".5" are refused. */
    if (p == digits) return 0;
    if (fraction && *p == '.') {
        /* `after` marks the first place behind the point; if no digit moves p on from there, as in
           "5.", the text is refused. */
        const char *after = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == after) return 0;
    }
    /* Anything left over refuses the text. Without `fraction` the point is such a leftover, so
       "4.5" is no whole number. */
    return *p == '\0';
}

/* Returns the value only when it lies in lo to hi, both included; otherwise misused() ends the
   program. A minus sign is accepted only where lo is below zero, as for --transpose. */
static int wholeNumber(const char *option, const char *value, int lo, int hi) {
    /* The order of the tests matters: atol is undefined for a value beyond long, and the length
       test before it caps the value at 999999999, which fits a 32-bit long. Leading zeros count
       towards the nine characters, so "0000000005" is refused. */
    if (!plainDecimal(value, lo < 0, 0) || strlen(value) > 9 || atol(value) < lo || atol(value) > hi)
        misused("%s %s: give a whole number from %d to %d", option, value, lo, hi);
    return (int)atol(value);
}

static double decimalNumber(const char *option, const char *value, double lo, double hi) {
    /* NAN stands for text that is not plain decimal, so one range test below covers both kinds of
       bad value. */
    const double v = plainDecimal(value, 0, 1) ? strtod(value, NULL) : NAN;
    /* Written as a negated "within range" because every comparison with NaN is false: v < lo || v
       > hi would let NaN through. A run of digits too long for a double becomes infinity and fails
       the upper bound. */
    if (!(v >= lo && v <= hi)) misused("%s %s: give a number from %g to %g, in plain decimal", option, value, lo, hi);
    return v;
}

/* Compares the whole argument, so "--channel" does not match "--channels" and abbreviated options
   are unknown. */
static int is(const char *arg, const char *option) { return strcmp(arg, option) == 0; }

/* --strum's mode: AUTO alone, else the name after '='. */
static int strumMode(const char *arg) {
    /* Each name sits at the index of its mode's constant, so the index found below is the mode
       itself. The constants must run from 0 without a gap, since a gap would leave a NULL for
       strcmp. */
    static const char *const names[] = {
        [TUNEPITCH_STRUM_AUTO] = "auto", [TUNEPITCH_STRUM_ONE] = "one", [TUNEPITCH_STRUM_ALL] = "all"};
    /* "--strum" is seven characters, so arg[7] is either the end or the '='. The caller must pass
       only "--strum" or text starting with "--strum=", or the indexes here and below are wrong. */
    if (arg[7] == '\0') return TUNEPITCH_STRUM_AUTO;
    for (int mode = 0; mode < (int)(sizeof names / sizeof *names); ++mode)
        if (is(arg + 8, names[mode])) return mode;
    misused("%s: choose --strum=auto (the default), --strum=all or --strum=one", arg);
}

/* A Scala scale or keyboard mapping file, whole, in a buffer that the
 * caller frees.  A file that cannot be read is a bad command line. */
static char *readWhole(const char *path, size_t *length) {
    /* Read as binary so the bytes reach the parser unchanged. No terminator is added to the
       buffer, so its length has to travel with it. */
    FILE *f = fopen(path, "rb");
    if (f == NULL) misused("%s: %s", path, strerror(errno));
    size_t size = 0, capacity = 4096;
    char *text = malloc(capacity);
    for (;;) {
        if (text == NULL) fail("out of memory");
        size += fread(text + size, 1, capacity - size, f);
        /* A short read means the end of the file or an error, told apart by ferror after the loop.
           A file of exactly 4096 bytes fills the first buffer, grows it, and ends on a next read
           of 0 bytes. */
        if (size < capacity) break;
        /* The capacity doubles inside the call, so the next fread sees the new room. Growth stops
           at 2^26 bytes: a file that fills a buffer of that size is refused, which bounds the
           memory for something like a device that never ends. */
        char *grown = capacity < ((size_t)1 << 26) ? realloc(text, capacity *= 2) : NULL;
        if (grown == NULL) {
            free(text);
            misused("%s: too large for a Scala file", path);
        }
        text = grown;
    }
    const int failed = ferror(f);
    /* Saved before fclose, which may change errno, so that the message gives the reason for the
       failed read. */
    const int saved = errno;
    fclose(f);
    if (failed) misused("%s: %s", path, strerror(saved));
    *length = size;
    return text;
}

/* Parses `path` as a .scl scale (`scale` NULL) or a .kbm mapping for
 * `scale`; a bad file ends the program with its line and what is wrong. */
static void readScala(const char *path, const TunepitchScala *scale, TunepitchScala *scaleOut, TunepitchKbm *kbmOut) {
    /* One output is filled per call: scaleOut when `scale` is NULL, else kbmOut, so the caller may
       pass NULL for the other. */
    size_t length = 0;
    char *text = readWhole(path, &length);
    TunepitchScalaError error = {0, TUNEPITCH_SCALA_OK};
    const int ok = scale == NULL ? tunepitchScalaParse(text, length, scaleOut, &error)
                                 : tunepitchKbmParse(text, length, scale, kbmOut, &error);
    free(text);
    if (!ok) misused("%s:%d: %s", path, error.line, tunepitchScalaProblemText(error.problem));
}

/* String mode from --instrument and --tuning (either may be NULL). */
static void resolveStrings(Options *o, const char *instrument, const char *tuning, int capo) {
    /* capo is -1 when not given, so even --capo 0 is refused here without strings to raise. */
    if (instrument == NULL && tuning == NULL) {
        if (capo >= 0) misused("--capo is for --instrument or --tuning");
        return;
    }
    /* Notes always hold an octave's digit, names never. */
    const int written = tuning != NULL && strpbrk(tuning, "0123456789") != NULL;
    if (written) {
        if (instrument != NULL)
            misused("--instrument %s and --tuning \"%s\": give one or the other", instrument, tuning);
        /* On failure `at` is the index in the text where parsing stopped: the message quotes the
           rest from there, and an index at the terminator means a note was missing rather than
           wrong. */
        size_t at = 0;
        if (!tunepitchTuningParse(tuning, &o->tuning, &at))
            misused(
                "--tuning \"%s\": %s at \"%s\"; write notes thickest first, C-1 to G9 (\"D2 A2 D3 G3 B3 E4\"), "
                "at most %d",
                tuning, tuning[at] == '\0' ? "no note" : "not a note", tuning + at, TUNEPITCH_TUNING_MAX_STRINGS);
    } else {
        if (instrument == NULL)
            misused("--tuning %s: name the instrument too (--instrument NAME: %s), or write the notes", tuning,
                    choices(0));
        /* Looked up without a tuning first, for three uses: to tell an unknown instrument from an
           unknown tuning, as the default when --tuning is absent, and as the start of the list
           that tuningsOf() prints. */
        const TunepitchTuningPreset *first = tunepitchTuningFind(instrument, NULL);
        if (first == NULL) misused("--instrument %s: no such instrument; choose from %s", instrument, choices(0));
        const TunepitchTuningPreset *preset = tuning != NULL ? tunepitchTuningFind(instrument, tuning) : first;
        if (preset == NULL)
            misused("--tuning %s: %s has no such tuning; choose from %s", tuning, instrument, tuningsOf(first));
        o->tuning = preset->strings;
    }
    /* The capo goes on after the strings are in place, whichever way they were given. The test for
       -1 comes first, so an absent --capo never reaches the call. */
    if (capo >= 0 && !tunepitchTuningCapo(&o->tuning, capo)) misused("--capo %d: a string would rise above G9", capo);
    /* resolveTarget() reads this flag to refuse --target together with strings, so it has to be
       set before that runs. */
    o->strings = 1;
}

/* --temperament, --key and --scala with --kbm, read. */
static void resolveTemperament(Options *o, const char *temperament, const char *key, const char *scala,
                               const char *kbm) {
    /* The combinations are checked before anything is looked up or read, so a misplaced --key or
       --kbm is reported ahead of a bad name or file. */
    if (key != NULL && temperament == NULL) misused("--key is for --temperament");
    if (kbm != NULL && scala == NULL) misused("--kbm is for --scala");
    if (temperament != NULL && scala != NULL) misused("--temperament and --scala: give one or the other");
    if (temperament != NULL) {
        const int kind = tunepitchTemperamentFind(temperament);
        if (kind < 0) misused("--temperament %s: no such temperament; choose from %s", temperament, choices(1));
        /* Pitch class 0 is C, the key when --key is absent; a negative result marks a key that
           could not be parsed. */
        const int pc = key != NULL ? tunepitchKeyParse(key) : 0;
        if (pc < 0) misused("--key %s: not a key (C, F#, Bb)", key);
        tunepitchTemperamentMake(kind, pc, &o->temperament);
        o->tempered = 1;
    }
    if (scala != NULL) {
        readScala(scala, NULL, &o->scale, NULL);
        o->scaled = 1;
        if (kbm != NULL) {
            /* The mapping is parsed against the scale just read, so the .scl must come first
               whatever the order of the options. */
            readScala(kbm, &o->scale, NULL, &o->kbm);
            o->mapped = 1;
        }
    }
}

/* --target: a written note, moved to its sounding pitch in the
 * temperament, or a sounding frequency. */
static void resolveTarget(Options *o, const char *target) {
    if (target == NULL) return;
    if (o->strings) misused("--target and --instrument or --tuning: tune to one or the other");
    int midi = 0;
    /* Tried before the note, so "440" is a frequency. A note has to be used up whole by the
       parser: trailing characters, as in "A4x", lead to the message below. */
    if (plainDecimal(target, 0, 1)) {
        o->targetHz = decimalNumber("--target", target, TUNEPITCH_TUNER_MIN_TARGET_HZ, TUNEPITCH_TUNER_MAX_TARGET_HZ);
    } else if (tunepitchNoteParse(target, &midi) == strlen(target)) {
        /* A transposing instrument sounds N semitones below what is written: with --transpose 2 a
           target of C4, MIDI 60, is tuned as 58, the sounding Bb3. */
        const int sounding = midi - o->transpose;
        if (sounding < 0 || sounding > 127) misused("--target %s: sounds outside MIDI's notes", target);
        o->targetHz = tunepitchTemperamentHz(o->tempered ? &o->temperament : NULL, o->a4, sounding);
    } else {
        misused("--target %s: give a note (A4, Bb3, F#2) or a frequency in Hz (%g to %g)", target,
                TUNEPITCH_TUNER_MIN_TARGET_HZ, TUNEPITCH_TUNER_MAX_TARGET_HZ);
    }
}

Options readOptions(int argc, char **argv, int terminal) {
    /* Every field but a4 starts as 0 or NULL, which is what the checks below take for "not given".
       A new option for which 0 is a real value needs another mark, as capo has with -1. */
    static const Options none = {.a4 = 440.0};
    Options o = none;
    o.mode = terminal ? METER : LIST;
    const char *instrument = NULL, *tuning = NULL, *target = NULL, *temperament = NULL, *key = NULL, *scala = NULL,
               *kbm = NULL;
    int capo = -1;
    /* Arguments act from left to right: a repeated option replaces the earlier value, and the last
       of --list and --trace wins. --help and --version end the program as soon as they are
       reached, so a mistake after them goes unreported and one before them is reported first. */
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (is(arg, "--help") || is(arg, "-h")) {
            usage();
            closeOut();
            exit(0);
        } else if (is(arg, "--version")) {
            emit("tunepitch-tune %d.%d.%d\n", TUNEPITCH_VERSION_MAJOR, TUNEPITCH_VERSION_MINOR,
                 TUNEPITCH_VERSION_PATCH);
            closeOut();
            exit(0);
        } else if (is(arg, "--list")) {
            o.mode = LIST;
        } else if (is(arg, "--trace")) {
            o.mode = TRACE;
        } else if (is(arg, "--json")) {
            o.json = 1;
        } else if (is(arg, "--flats")) {
            o.flats = 1;
        } else if (is(arg, "--strum") || strncmp(arg, "--strum=", 8) == 0) {
            o.strum = 1;
            o.strumMode = strumMode(arg);
        } else if (is(arg, "--list-devices")) {
            o.listing = 1;
        } else if (is(arg, "--list-instruments")) {
            o.instruments = 1;
        } else if (is(arg, "--tone")) {
            o.tone = 1;
            /* The next argument is the note's name unless it starts with '-', so "--tone --a4 442"
               plays the reference. A file name right after --tone is taken as the name too, not as
               the input. */
            if (i + 1 < argc && argv[i + 1][0] != '-') o.toneName = argv[++i];
        } else if (is(arg, "--a4") || is(arg, "--rate") || is(arg, "--channels") || is(arg, "--channel") ||
                   is(arg, "--transpose") || is(arg, "--device") || is(arg, "--instrument") || is(arg, "--tuning") ||
                   is(arg, "--capo") || is(arg, "--target") || is(arg, "--temperament") || is(arg, "--key") ||
                   is(arg, "--scala") || is(arg, "--kbm") || is(arg, "--in-tune")) {
            /* The next argument is the value whatever it looks like, which lets "--transpose -2"
               through; it also means that "--tuning --list" takes "--list" as the tuning. */
            if (i + 1 >= argc) misused("%s needs a value", arg);
            const char *value = argv[++i];
            /* Each option in the condition above needs its own branch here, because the last else
               takes whatever is left as --kbm. */
            if (is(arg, "--a4"))
                o.a4 = decimalNumber(arg, value, TUNEPITCH_TUNER_MIN_A4, TUNEPITCH_TUNER_MAX_A4);
            else if (is(arg, "--rate"))
                o.rate = wholeNumber(arg, value, TUNEPITCH_TUNER_MIN_RATE, TUNEPITCH_TUNER_MAX_RATE);
            else if (is(arg, "--channels"))
                o.channels = wholeNumber(arg, value, 1, MAX_CHANNELS);
            else if (is(arg, "--channel"))
                o.channel = wholeNumber(arg, value, 1, MAX_CHANNELS);
            else if (is(arg, "--transpose"))
                o.transpose = wholeNumber(arg, value, TUNEPITCH_TUNER_MIN_TRANSPOSE, TUNEPITCH_TUNER_MAX_TRANSPOSE);
            else if (is(arg, "--capo"))
                capo = wholeNumber(arg, value, 0, TUNEPITCH_TUNING_MAX_CAPO);
            else if (is(arg, "--in-tune")) {
                /* Not done by decimalNumber(), whose lower bound is included: here 0 must be
                   refused, being the value that means "not given". */
                o.inTune = plainDecimal(value, 0, 1) ? strtod(value, NULL) : NAN;
                if (!(o.inTune > 0.0 && o.inTune <= TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS))
                    misused("%s %s: give a number above 0 to %g, in plain decimal", arg, value,
                            TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS);
            } else if (is(arg, "--device"))
                o.device = value;
            else if (is(arg, "--instrument"))
                instrument = value;
            else if (is(arg, "--tuning"))
                tuning = value;
            else if (is(arg, "--target"))
                target = value;
            else if (is(arg, "--temperament"))
                temperament = value;
            else if (is(arg, "--key"))
                key = value;
            else if (is(arg, "--scala"))
                scala = value;
            else
                kbm = value;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            /* A lone "-" does not come here but becomes the input, standard input. */
            misused("unknown option %s", arg);
        } else if (o.input == NULL) {
            o.input = arg;
        } else {
            misused("one input at a time: %s and %s", o.input, arg);
        }
    }
    /* The meter has no JSON form, so --json on a terminal falls back to the list. Done after the
       loop, so that --trace keeps its mode on either side of --json. */
    if (o.json && o.mode == METER) o.mode = LIST;
    o.fromStdin = o.input != NULL && is(o.input, "-");
    /* From here on the options are checked against each other, once all are known, so their order
       on the command line does not matter. */
    if (o.fromStdin && (o.rate == 0.0 || o.channels == 0)) misused("standard input needs --rate and --channels");
    if (o.input != NULL && !o.fromStdin && (o.rate != 0.0 || o.channels != 0))
        misused("--rate and --channels are for standard input (-), and --rate for a capture device");
    if (o.input == NULL && o.channels != 0) misused("--channels is for standard input (-)");
    if ((o.tone || o.listing || o.instruments) && o.rate != 0.0)
        misused("--rate is for standard input (-) or a capture device");
    /* The channel count is known at this point for standard input alone. An absent --channel is 0
       and passes. */
    if (o.fromStdin && o.channel > o.channels)
        misused("--channel %d: standard input has %d channel%s", o.channel, o.channels, o.channels == 1 ? "" : "s");
    if (o.device != NULL && o.input != NULL) misused("--device is for a capture device or --tone, not for %s", o.input);
    if ((o.tone || o.listing || o.instruments) && o.input != NULL)
        misused("%s takes no input", o.tone ? "--tone" : o.listing ? "--list-devices" : "--list-instruments");
    /* The order of the three calls matters: resolveTarget() needs the strings flag from the first
       and the temperament from the second. Running them after the loop also lets --a4 and
       --transpose follow --target. */
    resolveStrings(&o, instrument, tuning, capo);
    resolveTemperament(&o, temperament, key, scala, kbm);
    resolveTarget(&o, target);
    /* Left until everything is checked, so that a bad option is still reported and a --flats after
       --list-instruments counts. --list-devices and --tone are merely recorded for the caller. */
    if (o.instruments) {
        listInstruments(o.flats);
        closeOut();
        exit(0);
    }
    return o;
}
