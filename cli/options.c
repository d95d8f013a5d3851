/* SPDX-License-Identifier: MIT */
#include "options.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "feed.h"
#include "report.h"
#include "tunepitch_version.h"

static void usage(void) {
    emit(
        "usage: tunepitch-tune [OPTION]... FILE         a recording (WAV, FLAC, AIFF, Ogg and the rest of "
        "libsndfile's)\n"
        "       tunepitch-tune [OPTION]... --rate HZ --channels N -   raw 16-bit little-endian PCM on standard "
        "input\n"
        "       tunepitch-tune [OPTION]... [--device DEV] [--rate HZ]   a capture device (PortAudio)\n"
        "       tunepitch-tune --tone [NAME] [--a4 HZ] [--transpose N] [--device DEV]\n"
        "       tunepitch-tune --list-devices | --version | --help\n"
        "  --list           one line per note when it ends: onset s, name, MIDI note, median Hz, median cents\n"
        "  --trace          one line per change of the display: time s, then name Hz cents, or -\n"
        "  --json           --list or --trace rows as JSON objects, one a line: time, name, midi, hz, cents, "
        "level\n"
        "  --a4 HZ          the reference pitch, %g to %g (440)\n"
        "  --transpose N    show the written note of a transposing instrument: sounding + N semitones, %d to "
        "%d\n"
        "                   (2 for B-flat, 9 for E-flat, 7 for F)\n"
        "  --flats          name notes with flats (Bb) rather than sharps (A#)\n"
        "  --strum          every string of a guitar at once: one line per strum, onset s, then each string's\n"
        "                   number:target and cents, or - for a string not heard (--json: objects)\n"
        "  --channel N      tune channel N (from 1) of a multichannel input rather than their mix\n"
        "  --rate HZ, --channels N   the format of raw PCM on standard input (%d to %d Hz, 1 to %d);\n"
        "                   --rate also the rate to open a capture device at (its own by default)\n"
        "  --device DEV     the capture (or, with --tone, playback) device: its number or part of its name\n"
        "  --list-devices   every device: number, inputs, outputs, default rate, default in or out, name\n"
        "  --tone [NAME]    play the reference pitch (A4) or the note NAME (C4, F#3, Bb2) until Ctrl-C\n"
        "  --version        the version\n",
        TUNEPITCH_TUNER_MIN_A4, TUNEPITCH_TUNER_MAX_A4, TUNEPITCH_TUNER_MIN_TRANSPOSE, TUNEPITCH_TUNER_MAX_TRANSPOSE,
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
    if (p == digits) return 0;
    if (fraction && *p == '.') {
        const char *after = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == after) return 0;
    }
    return *p == '\0';
}

static int wholeNumber(const char *option, const char *value, int lo, int hi) {
    if (!plainDecimal(value, lo < 0, 0) || strlen(value) > 9 || atol(value) < lo || atol(value) > hi)
        misused("%s %s: give a whole number from %d to %d", option, value, lo, hi);
    return (int)atol(value);
}

static double decimalNumber(const char *option, const char *value, double lo, double hi) {
    const double v = plainDecimal(value, 0, 1) ? strtod(value, NULL) : NAN;
    if (!(v >= lo && v <= hi)) misused("%s %s: give a number from %g to %g, in plain decimal", option, value, lo, hi);
    return v;
}

static int is(const char *arg, const char *option) { return strcmp(arg, option) == 0; }

Options readOptions(int argc, char **argv, int terminal) {
    Options o = {terminal ? METER : LIST, 0, 0, 0, 0, 0, 0, 0, 0, 440.0, 0.0, NULL, NULL, NULL, 0};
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
        } else if (is(arg, "--strum")) {
            o.strum = 1;
        } else if (is(arg, "--list-devices")) {
            o.listing = 1;
        } else if (is(arg, "--tone")) {
            o.tone = 1;
            if (i + 1 < argc && argv[i + 1][0] != '-') o.toneName = argv[++i];
        } else if (is(arg, "--a4") || is(arg, "--rate") || is(arg, "--channels") || is(arg, "--channel") ||
                   is(arg, "--transpose") || is(arg, "--device")) {
            if (i + 1 >= argc) misused("%s needs a value", arg);
            const char *value = argv[++i];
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
            else
                o.device = value;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            misused("unknown option %s", arg);
        } else if (o.input == NULL) {
            o.input = arg;
        } else {
            misused("one input at a time: %s and %s", o.input, arg);
        }
    }
    if (o.json && o.mode == METER) o.mode = LIST;
    if (o.strum && o.mode == TRACE) misused("--strum lists strums: no --trace");
    if (o.strum) o.mode = LIST;
    o.fromStdin = o.input != NULL && is(o.input, "-");
    if (o.fromStdin && (o.rate == 0.0 || o.channels == 0)) misused("standard input needs --rate and --channels");
    if (o.input != NULL && !o.fromStdin && (o.rate != 0.0 || o.channels != 0))
        misused("--rate and --channels are for standard input (-), and --rate for a capture device");
    if (o.input == NULL && o.channels != 0) misused("--channels is for standard input (-)");
    if ((o.tone || o.listing) && o.rate != 0.0) misused("--rate is for standard input (-) or a capture device");
    if (o.fromStdin && o.channel > o.channels)
        misused("--channel %d: standard input has %d channel%s", o.channel, o.channels, o.channels == 1 ? "" : "s");
    if (o.device != NULL && o.input != NULL) misused("--device is for a capture device or --tone, not for %s", o.input);
    if ((o.tone || o.listing) && o.input != NULL) misused("%s takes no input", o.tone ? "--tone" : "--list-devices");
    return o;
}
