/* SPDX-License-Identifier: MIT */
/* The web module's tuner, shared by tunepitch_web.c and
 * tunepitch_web_instruments.c. */
#ifndef TUNEPITCH_WEB_TUNER_H
#define TUNEPITCH_WEB_TUNER_H

#include <stddef.h>

#include "tunepitch_tuner.h"

/* A tuner with the samples it analyses next: JavaScript writes them at
 * tunepitchWebTunerInput(), up to a hop, so that an audio thread fills
 * them in place without a buffer of its own.  It also keeps what it tunes
 * against, for the reference tone's notes (tunepitchWebTunerNoteHz). */
typedef struct {
    TunepitchTuner *tuner;
    TunepitchTemperament temperament;
    TunepitchScala scale; /* count 0 for none */
    TunepitchKbm kbm;
    int mapped;
    double a4;
    size_t hop;
    float input[];
} WebTuner;

#endif /* TUNEPITCH_WEB_TUNER_H */
