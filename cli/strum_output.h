/* SPDX-License-Identifier: MIT */
/*
 * What strum mode shows (--strum): one line per strum, each string's
 * number, target and cents, or one JSON object per strum (--json).
 */
#ifndef TUNEPITCH_TUNE_STRUM_OUTPUT_H
#define TUNEPITCH_TUNE_STRUM_OUTPUT_H

#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"

typedef struct {
    int json;
    int live;               /* rows are flushed as written */
    TunepitchNaming naming; /* names the targets */
    double a4;
    unsigned long listed;        /* strums listed */
    int pending;                 /* a strum is heard and not yet listed */
    TunepitchStrumDisplay strum; /* its latest display */
} StrumOutput;

/* Lists a strum STRUM_ROW_SECONDS after its onset, or sooner when the
 * next one begins.  Writes fail as emit() does.  One thread. */
void strumOutputDisplay(StrumOutput *o, const TunepitchStrumDisplay *d);

/* Lists a strum not yet listed, and closes standard output, checked. */
void strumOutputFinish(StrumOutput *o);

#endif
