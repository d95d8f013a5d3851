/* SPDX-License-Identifier: MIT */
/* Mains hum: the room's, like its noise.  It sets the floor, names
 * nothing unless it rises as a plucked string does, and once steady with
 * no note it is notched out where its partials are, so that notes over
 * it read as without it; when it stops, the notches go with it. */
#include <math.h>

#include "tracker.h"

/* Hum is 50 or 60 Hz or its second or third harmonic, within this share,
 * or, once learned, one of its learned partials within it. */
#define HUM_SPREAD 0.005
/* It is a note only within HUM_WINDOW analyses (93 ms) of an onset (a
 * string plucked at that pitch), not when it is simply there. */
#define HUM_WINDOW 16
/* Hum read HUM_FLOOR_RUN analyses in a row with no note sets the floor;
 * read HUM_LEARNED (0.17 s), it is taken out by notches at its three
 * partials, of quality NOTCH_Q. */
#define HUM_FLOOR_RUN 3
#define HUM_LEARNED 30
#define NOTCH_Q 30.0
/* Mains drifts, and a room's hum has partials off the series (a
 * transformer's buzz): a fundamental within MAINS_SPREAD of 50 or 60 Hz
 * (46.75 to 53.25, 56.1 to 63.9 Hz) may be hum, and its partials are learned
 * where they lie, not where the series puts them. */
#define MAINS_SPREAD 0.065
/* The drift rule: such a pitch at DRIFT_LOUDEST_DB or quieter (hum, not
 * a bass's open string) with no onset within DRIFT_WINDOW analyses
 * (0.25 s: a low string is named within that) is hum. */
#define DRIFT_LOUDEST_DB (-36.0)
#define DRIFT_WINDOW 43
/* The hum has stopped where, with no note held, the notches give out
 * HUM_RING_RATIO times the energy that goes in over a hop (they ring with
 * nothing feeding them: a note at a notch's pitch rings it too), or where
 * what they take out, averaged over HUM_FADE_ANALYSES (46 ms: a hop is
 * shorter than hum's period), has fallen HUM_GONE_DB under the hum's level
 * when learned (it faded).  The average starts at that level, so it cannot
 * fall so far within the notches' settling (0.17 s) of their own. */
#define HUM_RING_RATIO 4.0
#define HUM_FADE_ANALYSES 8
#define HUM_GONE_DB 20.0
/* The fade rule: learned hum that fades leaks through the notches (its
 * level changes, and they pass what changes), and once they have gone
 * (as it faded, or rang them as a stop does) what is left of it is still
 * the room's hum; each rises out of the notched level as an onset does.
 * So while hum is learned, and after the notches went until no hum has
 * been read for FADED_HUM_GAP analyses (93 ms: hum that stopped), a
 * reading on its partials or near mains, with no note held, at most
 * FADED_HUM_OVER_DB over the hum's level when learned is no note (a
 * string plucked there stands over the room's hum as it was). */
#define FADED_HUM_OVER_DB 0.0
#define FADED_HUM_GAP 16
/* The beat rule: a period HUM_SUBHARMONICS or fewer times the last
 * note's (within SUBHARMONIC_SPREAD of a multiple) whose frequency, or
 * half or a third of it, lies within BEAT_SPREAD of 50 or 60 Hz, with no
 * onset within BEAT_ONSET_AGE analyses, is the note beating with the
 * room's hum (the two repeat together there, and better than the note
 * alone as it decays towards the hum): no note. */
#define HUM_SUBHARMONICS 16
#define SUBHARMONIC_SPREAD 0.01
#define BEAT_SPREAD 0.12
#define BEAT_ONSET_AGE 16

/* The switch-on rule: hum whose sound peaked at SWITCH_ON_LOUDEST_DB or
 * quieter (a window shorter than hum's period swings with its phase),
 * with no note held, is a note only once it has fallen SWITCH_ON_DECAY_DB
 * under that peak: hum switched on after silence rises as a pluck does, but
 * holds its level, where a plucked string decays from its attack. */
#define SWITCH_ON_LOUDEST_DB (-30.0)
#define SWITCH_ON_DECAY_DB 6.0

/* The mains frequency whose hum `hz` is (its first, second or third
 * harmonic), or 0. */
static double humOf(double hz) {
    for (int k = 1; k <= 3; ++k) {
        if (fabs(hz / (50.0 * k) - 1.0) < HUM_SPREAD) return 50.0;
        if (fabs(hz / (60.0 * k) - 1.0) < HUM_SPREAD) return 60.0;
    }
    return 0.0;
}

static int nearMains(double hz) {
    return fabs(hz / 50.0 - 1.0) <= MAINS_SPREAD || fabs(hz / 60.0 - 1.0) <= MAINS_SPREAD;
}

/* `hz` lies within `spread` of one of the learned (or faded) partials. */
static int onPartial(const TunepitchTuner *t, double hz, double spread) {
    for (int k = 0; k < 3; ++k)
        if (t->humHz[k] > 0.0 && fabs(hz / t->humHz[k] - 1.0) < spread) return 1;
    return 0;
}

/* The drift rule. */
static int humDrifting(const TunepitchTuner *t, const Analysis *a) {
    return a->nearMains && a->level <= DRIFT_LOUDEST_DB && t->sinceRise > DRIFT_WINDOW;
}

/* The beat rule. */
static int humBeat(const TunepitchTuner *t, const Analysis *a) {
    const double last = t->lastPeriod, period = a->found.period, n = last > 0.0 ? floor(period / last + 0.5) : 0.0;
    if (n < 2.0 || n > HUM_SUBHARMONICS || fabs(period - n * last) > SUBHARMONIC_SPREAD * period ||
        t->sinceRise <= BEAT_ONSET_AGE)
        return 0;
    for (int k = 1; k <= 3; ++k)
        if (fabs(a->hz / (50.0 * k) - 1.0) <= BEAT_SPREAD || fabs(a->hz / (60.0 * k) - 1.0) <= BEAT_SPREAD) return 1;
    return 0;
}

/* The notches at the partials of the hum read as `hz`: its fundamental,
 * and the partials near twice and three times it, each read from the
 * history of the analyses that read it (a partial too weak to read gets
 * none). */
static void learn(TunepitchTuner *t, double hz) {
    double fundamental = hz;
    for (int k = 2; k <= 3 && !nearMains(fundamental); ++k) fundamental = hz / k;
    const double seconds = (double)t->humRun * (double)t->hop / t->rate;
    const double read = partialSteady(t->partial, fundamental, fundamental, seconds);
    if (read > 0.0) fundamental = read;
    for (int k = 0; k < 3; ++k) {
        t->humHz[k] = k == 0 ? fundamental : partialSteady(t->partial, (k + 1) * fundamental, fundamental, seconds);
        t->notch[k] = t->humHz[k] > 0.0 ? biquadNotch(t->rate, t->humHz[k], NOTCH_Q) : (Biquad){.b0 = 1.0};
    }
    t->notched = 1;
    t->humLeft = 0;
    t->humOut = pow(10.0, t->humDb / 10.0);
}

/* The notches off and at rest, so that they ring no more; the hum's
 * partials are kept for the fade rule. */
static void forget(TunepitchTuner *t) {
    for (int k = 0; k < 3; ++k) t->notch[k].z1 = t->notch[k].z2 = 0.0;
    t->notched = 0;
    t->humLeft = 1;
    t->sinceHumLeft = 0;
    t->humRun = 0;
}

/* Whether the learned hum has stopped, from the hop's energy into the
 * notches and what they took out of it. */
static int humStopped(TunepitchTuner *t) {
    const double in = t->humHop[0], out = t->humHop[1];
    t->humOut += (out / (double)t->hop - t->humOut) / HUM_FADE_ANALYSES;
    return (!holding(t) && out > HUM_RING_RATIO * in) || dbOf(t->humOut) < t->humDb - HUM_GONE_DB;
}

void humLearn(TunepitchTuner *t, Analysis *a) {
    const double period = a->found.period, hz = period > 0.0 ? t->rate / period : 0.0;
    a->nearMains = hz > 0.0 && nearMains(hz);
    a->hum = hz > 0.0 && (humOf(hz) > 0.0 || ((t->notched || t->humLeft) && onPartial(t, hz, HUM_SPREAD)));
    if (t->notched) {
        if (humStopped(t)) forget(t);
    } else if (t->humLeft) {
        t->sinceHumLeft = countSince(t->sinceHumLeft, a->hum || a->nearMains, COUNT_LIMIT);
        if (t->sinceHumLeft > FADED_HUM_GAP) t->humLeft = 0;
    }
    t->humHop[0] = t->humHop[1] = 0.0;
    t->humRun = a->hum || humDrifting(t, a) ? t->humRun + 1 : 0;
    if (!holding(t) && !t->notched && t->humRun >= HUM_LEARNED) {
        t->humDb = a->level;
        learn(t, hz);
    }
}

/* The switch-on rule. */
static int humSwitchedOn(const TunepitchTuner *t, const Analysis *a) {
    return a->hum && !holding(t) && t->soundPeakDb <= SWITCH_ON_LOUDEST_DB &&
           a->level > t->soundPeakDb - SWITCH_ON_DECAY_DB;
}

/* The fade rule. */
static int humFading(const TunepitchTuner *t, const Analysis *a) {
    return (a->hum || a->nearMains) && (t->notched || t->humLeft) && !holding(t) &&
           a->level <= t->humDb + FADED_HUM_OVER_DB;
}

int humHoldsBack(const TunepitchTuner *t, const Analysis *a) {
    return (a->hum && t->sinceRise > HUM_WINDOW) || humDrifting(t, a) || humBeat(t, a) || humSwitchedOn(t, a) ||
           humFading(t, a);
}

int humSetsFloor(const TunepitchTuner *t) { return t->humRun >= HUM_FLOOR_RUN; }
