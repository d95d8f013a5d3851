/* SPDX-License-Identifier: MIT */
/* The web module's tuner, shared by tunepitch_web.c and
 * tunepitch_web_instruments.c. */
#ifndef TUNEPITCH_WEB_TUNER_H
#define TUNEPITCH_WEB_TUNER_H

#include <stddef.h>

#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"

/* A tuner with the samples it analyses next: JavaScript writes them at
 * tunepitchWebTunerInput(), up to a hop, so that an audio thread fills
 * them in place without a buffer of its own.  It also keeps what it tunes
 * against, for the reference tone's notes (tunepitchWebTunerNoteHz), and
 * in the instruments module (built with TUNEPITCH_WEB_STRUM) its strum
 * reader, fed the same samples. */
typedef struct {
    TunepitchTuner *tuner;
    TunepitchStrum *strum;  /* NULL while strum mode is off */
    int strumMode;          /* its TunepitchStrumMode */
    TunepitchTuning tuning; /* string mode's strings, count 0 outside it */
    double rate;
    TunepitchTemperament temperament;
    TunepitchScala scale; /* count 0 for none */
    TunepitchKbm kbm;
    int mapped;
    double a4;
    size_t hop;
    float input[];
} WebTuner;

#endif /* TUNEPITCH_WEB_TUNER_H */
