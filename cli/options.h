/* SPDX-License-Identifier: MIT */
/* The command line of tunepitch-tune, read and checked as a whole. */
#ifndef TUNEPITCH_TUNE_OPTIONS_H
#define TUNEPITCH_TUNE_OPTIONS_H

#include "output.h"
#include "tuning.h"

typedef struct {
    enum OutputMode mode;
    int json, flats, listing, tone, instruments, strum;
    int strumMode;                    /* TunepitchStrumMode of --strum=MODE, AUTO by default */
    int channels, channel, transpose; /* 0 where not given */
    double a4, rate;                  /* rate 0 where not given */
    /* NULL where not given; else they point into argv. */
    const char *input, *device, *toneName;
    int fromStdin; /* the input is "-" */
    /* What the display tunes against, resolved and checked here, before
     * any audio: every file is read and parsed by readOptions. */
    int strings; /* string mode: `tuning` holds the strings, capo applied */
    TunepitchTuning tuning;
    double targetHz; /* sounding Hz of --target; 0 where not given */
    int tempered;    /* --temperament given: `temperament` holds its offsets */
    TunepitchTemperament temperament;
    int scaled, mapped; /* --scala given, and --kbm with it */
    TunepitchScala scale;
    TunepitchKbm kbm;
    double inTune; /* --in-tune; 0 where not given */
} Options;

/* The options of argv, the meter on a terminal (`terminal`) and the list
 * otherwise.  --help, --version and --list-instruments are written at
 * once, and the program ends with 0; a bad command line, or a Scala or
 * keyboard mapping file that cannot be read or parsed, ends it with
 * misused() (status 2).  Reads the files named, so call it from the main
 * thread before the audio starts. */
Options readOptions(int argc, char **argv, int terminal);

#endif
