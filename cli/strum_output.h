/* SPDX-License-Identifier: MIT */
/*
 * What strum mode shows (--strum), three ways as the one-note output:
 * one line per strum, each string's number, target and cents (--list);
 * one line per change of the strings as they ring (--trace); both also as
 * JSON objects (--json); or on a terminal a needle per string after a
 * strum and the one-note meter for a string alone, switching by itself.
 */
#ifndef TUNEPITCH_TUNE_STRUM_OUTPUT_H
#define TUNEPITCH_TUNE_STRUM_OUTPUT_H

#include "output.h"
#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"

typedef struct {
    enum OutputMode mode;
    int json;
    int live;               /* rows are flushed as written */
    TunepitchNaming naming; /* names the targets */
    double a4;
    unsigned long listed;        /* strums listed */
    int pending;                 /* a strum is heard and not yet listed */
    TunepitchStrumDisplay strum; /* its latest display */
    char last[512];              /* the latest traced row or drawn meter */
    int drawn;                   /* lines of the meter on the terminal, 0 before the first */
} StrumOutput;

/* Shows strum mode's display `d`: under LIST a strum STRUM_ROW_SECONDS
 * after its onset, or sooner when the next one begins; under TRACE a row
 * when a string's reading changes; under METER the needles redrawn, or
 * with `one` (the one-note engine's display of the same audio, needed
 * for METER only) its meter where `d` shows one note.  Writes fail as
 * emit() does.  One thread. */
void strumOutputDisplay(StrumOutput *o, const TunepitchStrumDisplay *d, const TunepitchDisplay *one);

/* Lists a strum not yet listed, ends the meter, and closes standard
 * output, checked. */
void strumOutputFinish(StrumOutput *o);

#endif
