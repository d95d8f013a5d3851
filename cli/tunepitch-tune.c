/* SPDX-License-Identifier: MIT */
/*
 * tunepitch-tune: a tuner, and a model of a host around the library.  It
 * reads a recording, raw PCM from a pipe or a capture device, feeds it to
 * the tuner engine (which names notes with the library, loaded at run time
 * as a host loads it) and shows what the engine shows; or it plays a
 * reference tone.  The options are in options.c and tunepitch-tune.1; the
 * parts: options.c (the command line, with the instrument, target,
 * temperament and Scala files), output.c (the meter, --list, --trace,
 * --json and --list-instruments), recording.c with header.c (files and standard
 * input), devices.c (PortAudio, or devices_none.c without it).
 *
 * Every failure ends with a message and a non-zero exit: 1 for what went
 * wrong, 2 for a bad command line, 130 after Ctrl-C or SIGTERM.
 */
/* For isatty and fcntl. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

#include "devices.h"
#include "library_loader.h"
#include "options.h"
#include "recording.h"
#include "report.h"
#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"

typedef struct {
    TunepitchNaming naming;
    double (*pitchStringToFreq)(char *);
} Library;

static Library loadLibrary(void) {
    Library l = {{NULL, NULL}, NULL};
    void *library = tunepitchLoad();
    if (library == NULL) fail("cannot load " TUNEPITCH_LIBRARY_FILE ": %s", tunepitchLoadError());
    if (!tunepitchFind(library, "convertApproxFreqToPitchFreq", &l.naming.approxFreqToPitchFreq) ||
        !tunepitchFind(library, "convertApproxFreqToPitchString", &l.naming.approxFreqToPitchString) ||
        !tunepitchFind(library, "convertPitchStringToFreq", &l.pitchStringToFreq))
        fail("%s lacks a function", TUNEPITCH_LIBRARY_FILE);
    return l;
}

/* The sounding frequency of a written note NAME ("C4", "F#3", "Bb2") at
 * the reference `a4` on an instrument transposed by `transpose`, named
 * through the library; 0 for a name it does not read. */
static double toneOf(const Library *l, const char *name, double a4, int transpose) {
    const size_t n = strlen(name);
    const int modifier = n == 3 && (name[1] == '#' || name[1] == 'b');
    if (!(n == 2 || modifier) || !isdigit((unsigned char)name[n - 1])) return 0.0;
    char text[4];
    memcpy(text, name, n + 1);
    const double table = l->pitchStringToFreq(text);
    if (!(table > 0.0)) return 0.0;
    /* The library's table at 440 Hz, snapped to its exact pitch and moved
     * to the reference, as the engine names notes. */
    const double pitch = l->naming.approxFreqToPitchFreq(table) * (a4 / 440.0);
    return pitch * pow(2.0, -transpose / 12.0);
}

/* Descriptors 0 to 2 kept taken, so that no file opened later becomes
 * standard output; a closed standard output stays unwritable (read-only
 * /dev/null), so that writing to it fails as it would have.  Returns
 * whether standard input was closed. */
static int holdStandardDescriptors(void) {
    int closedInput = 0;
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            closedInput |= fd == 0;
            const int held = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) close(held);
        }
    return closedInput;
}

int main(int argc, char **argv) {
    const int closedInput = holdStandardDescriptors();
    const Options o = readOptions(argc, argv, isatty(1));
    if (o.listing) {
        listDevices();
        closeOut();
        return 0;
    }
    const Library library = loadLibrary();
    /* Ctrl-C ends the meter line, the note list and the tone as the end of
     * input does. */
    tuneCatchInterrupts();

    if (o.tone) {
        const double hz = o.toneName != NULL ? toneOf(&library, o.toneName, o.a4, o.transpose) : o.a4;
        if (!(hz > 0.0)) misused("--tone %s: not a note name (C4, F#3, Bb2)", o.toneName);
        playTone(o.device, o.toneName != NULL ? o.toneName : "A4", hz);
        closeOut();
        return tuneInterrupted ? 130 : 0;
    }

    double rate = o.rate;
    Recording recording = {NULL, NULL, {0}, {NULL, -1.0, -1, 0, 0, 0, 0, 0}, -1};
    if (o.input != NULL && !o.fromStdin) {
        recording = openRecording(o.input);
        rate = recording.info.samplerate;
        if (o.channel > recording.info.channels)
            fail("--channel %d: %s has %d channel%s", o.channel, o.input, recording.info.channels,
                 recording.info.channels == 1 ? "" : "s");
    }
    if (o.input == NULL) rate = captureRate(o.device, o.rate);

    static Output output;
    output.mode = o.mode;
    output.json = o.json;
    output.live = o.input == NULL || o.fromStdin;
    Tuning t = {tunepitchTunerCreate(rate, &library.naming), &output, NULL, NULL};
    if (t.tuner == NULL) fail("out of memory");
    static StrumOutput strumOutput;
    if (o.strum) {
        /* The instrument's strings, guitar standard by default. */
        const TunepitchTuning *strings = o.strings ? &o.tuning : &tunepitchTuningFind("guitar", NULL)->strings;
        /* The reader's range, said as such rather than as a failed create. */
        for (int k = 0; k < strings->count; ++k)
            if (strings->notes[k] < TUNEPITCH_STRUM_LOWEST_NOTE || strings->notes[k] > TUNEPITCH_STRUM_HIGHEST_NOTE)
                misused("--strum: string %d is MIDI note %d; strum mode reads strings from A0 to E6 (MIDI %d to %d)",
                        strings->count - k, strings->notes[k], TUNEPITCH_STRUM_LOWEST_NOTE,
                        TUNEPITCH_STRUM_HIGHEST_NOTE);
        t.strum = tunepitchStrumCreate(rate, strings);
        if (t.strum == NULL) fail("out of memory");
        /* The meter's one-note display for a string alone names its string. */
        if (!o.strings && !tunepitchTunerSetTuning(t.tuner, strings)) fail("the tuner engine refused a setting");
        tunepitchStrumSetReference(t.strum, o.a4);
        tunepitchStrumSetMode(t.strum, o.strumMode);
        strumOutput = (StrumOutput){o.mode, o.json, output.live, library.naming, o.a4, 0, 0, {0}, "", 0};
        t.strumOutput = &strumOutput;
    }
    tunepitchTunerSetReference(t.tuner, o.a4);
    tunepitchTunerSetTranspose(t.tuner, o.transpose);
    tunepitchTunerSetFlats(t.tuner, o.flats);
    /* What it tunes against, all read and checked by readOptions: the
     * engine refuses only what the options already refuse. */
    if ((o.strings && !tunepitchTunerSetTuning(t.tuner, &o.tuning)) ||
        (o.targetHz > 0.0 && !tunepitchTunerSetTarget(t.tuner, o.targetHz)) ||
        (o.tempered && !tunepitchTunerSetTemperament(t.tuner, &o.temperament)) ||
        (o.scaled && !tunepitchTunerSetScale(t.tuner, &o.scale, o.mapped ? &o.kbm : NULL)) ||
        (o.inTune > 0.0 && !tunepitchTunerSetInTune(t.tuner, o.inTune)))
        fail("the tuner engine refused a setting");

    if (o.fromStdin)
        tuneStandardInput(o.channels, o.channel, closedInput, &t);
    else if (o.input != NULL)
        tuneRecording(&recording, o.channel, &t);
    else
        tuneDevice(o.device, o.channel, rate, &t);
    if (o.strum)
        strumOutputFinish(&strumOutput);
    else
        outputFinish(&output);
    tunepitchStrumDestroy(t.strum);
    tunepitchTunerDestroy(t.tuner);
    return tuneInterrupted ? 130 : 0;
}
