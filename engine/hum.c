/* SPDX-License-Identifier: MIT */
/* Mains hum: the room's, like its noise.  It sets the floor, names
 * nothing unless it rises as a plucked string does, and once steady with
 * no note it is notched out, so that notes over it read as without it. */
#include <math.h>

#include "tracker.h"

/* Hum is 50 or 60 Hz or its second or third harmonic, within this share. */
#define HUM_SPREAD 0.005
/* It is a note only within HUM_WINDOW analyses (93 ms) of an onset (a
 * string plucked at that pitch), not when it is simply there. */
#define HUM_WINDOW 16
/* Hum read HUM_FLOOR_RUN analyses in a row with no note sets the floor;
 * read HUM_LEARNED (0.17 s), it is taken out by notches at its three
 * frequencies, of quality NOTCH_Q. */
#define HUM_FLOOR_RUN 3
#define HUM_LEARNED 30
#define NOTCH_Q 30.0

/* The mains frequency whose hum `hz` is (its first, second or third
 * harmonic), or 0. */
static double humOf(double hz) {
    for (int k = 1; k <= 3; ++k) {
        if (fabs(hz / (50.0 * k) - 1.0) < HUM_SPREAD) return 50.0;
        if (fabs(hz / (60.0 * k) - 1.0) < HUM_SPREAD) return 60.0;
    }
    return 0.0;
}

void humLearn(TunepitchTuner *t, Analysis *a) {
    const double period = a->found.period;
    const double mains = period > 0.0 ? humOf(t->rate / period) : 0.0;
    a->hum = mains > 0.0;
    t->humRun = a->hum ? t->humRun + 1 : 0;
    if (!holding(t) && !t->notched && t->humRun >= HUM_LEARNED) {
        for (int k = 0; k < 3; ++k) t->notch[k] = biquadNotch(t->rate, mains * (k + 1), NOTCH_Q);
        t->notched = 1;
    }
}

int humHoldsBack(const TunepitchTuner *t, const Analysis *a) { return a->hum && t->sinceRise > HUM_WINDOW; }

int humSetsFloor(const TunepitchTuner *t) { return t->humRun >= HUM_FLOOR_RUN; }
