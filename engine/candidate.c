/* SPDX-License-Identifier: MIT */
/* The candidate for a new note: how many analyses in a row must agree on
 * it before it shows (the count), and what holds it back however long it
 * agrees (the rules that say a pitch is no new note). */
#include <math.h>
#include <string.h>

#include "tracker.h"

/* The analyses that agree on a name count while they lie within
 * STEADY_CENTS of each other (an attack that scoops up into the note does
 * not show the note below). */
#define STEADY_CENTS 12.0
/* One an octave from the held note needs OCTAVE_FACTOR times as many,
 * and so does one, with no note held, whose period's half, third or
 * quarter also repeats (an attack or a loop that repeats only over two or
 * three periods); one more than EDGE_CENTS from its pitch (note.c)
 * needs EDGE_FACTOR times as many. */
#define OCTAVE_FACTOR 4
#define EDGE_FACTOR 2
/* A reading whose d' is above UNCLEAR (a rough repetition: an attack's
 * noise, a formant, a voice's drift) needs UNCLEAR_EXTRA more, and twice
 * as many to take over from a held note more than UNCLEAR_ONSET_AGE
 * analyses after an onset. */
#define UNCLEAR 0.1
#define UNCLEAR_EXTRA 3
#define UNCLEAR_ONSET_AGE 16
/* A held note in its first OWN_ONSET_ANALYSES (0.3 s) that read unclear,
 * or that the level has since risen OWN_ONSET_RISE_DB above (the onset's
 * breath before the note speaks), gives way to a clean reading an octave
 * from it as to any other. */
#define OWN_ONSET_ANALYSES 52
#define OWN_ONSET_RISE_DB 6.0
/* A weak reading (a low string whose stretched partials leave no clean
 * dip) needs WEAK_EXTRA more, stays steady within WEAK_CENTS (its dip
 * wanders between the partials' periods while the name holds), may miss
 * WEAK_MISSES analyses, and shows only from a reading within EDGE_CENTS
 * of its pitch: the partials may pull the period to the edge of the next
 * note's semitone. */
#define WEAK_EXTRA 6
#define WEAK_CENTS 40.0
#define WEAK_MISSES 1
/* A new note under the floor's margin needs QUIET_EXTRA more, and shows
 * only within QUIET_AGE analyses of unpitched sound at the floor's level:
 * louder noise has just stopped, and the floor has not yet fallen. */
#define QUIET_EXTRA 2
#define QUIET_AGE 16
/* A period is a half, a third or a quarter of a note's within this share
 * of the note's period. */
#define HARMONIC_SPREAD 0.03
/* Notes sounding together repeat together only over a common multiple of
 * their periods: a strum's common subharmonic (A0 under a guitar's open
 * strings), a double stop's missing common fundamental (D3 under D4 and
 * A4).  Such a period's partials are the notes', so its fundamental is
 * missing and so is one of its lowest partials, which every note has
 * (a fifth's common fundamental lacks the 5th, closer intervals the 2nd
 * or the 3rd); a note whose fundamental is weak (a low piano string, a
 * bass through a small speaker) keeps them.  So a period is no note when,
 * over its last COMMON_PERIODS periods, its fundamental holds under
 * COMMON_FUNDAMENTAL of the power of its strongest partial of the first
 * COMMON_PARTIALS, and one of partials 2 to COMMON_PARTIALS under
 * COMMON_GAP of it.  Where those partials leave the band, the rule is not
 * applied. */
#define COMMON_PERIODS 6
#define COMMON_PARTIALS 5
#define COMMON_FUNDAMENTAL 0.01
#define COMMON_GAP 0.01

void candidateForget(TunepitchTuner *t) {
    t->agreeing = t->candidateWeak = t->weakGap = 0;
    t->candidate[0] = '\0';
}

/* Works out the period ratios of STEADY_CENTS and WEAK_CENTS; at creation. */
void candidateLimits(TunepitchTuner *t) {
    t->steadyLimit = pow(2.0, STEADY_CENTS / 1200.0);
    t->weakLimit = pow(2.0, WEAK_CENTS / 1200.0);
}

/* The edge-flip rule: a tone at its semitone's edge reads one name, then
 * the next, as noise moves it a hundredth of a cent either way; a clear
 * reading at the edge (note.c) within STEADY_CENTS of the candidate's last
 * period agrees with it whatever it names (a weak or unclear one may be
 * partials pulling a note to the edge, and waits as before). */
static int edgeFlip(const TunepitchTuner *t, const Analysis *a) {
    const double last = t->candidatePeriods[0], period = a->found.period;
    return t->agreeing > 0 && a->atEdge && !a->found.weak && a->found.clarity <= UNCLEAR &&
           period <= last * t->steadyLimit && period >= last / t->steadyLimit;
}

void candidateWeigh(TunepitchTuner *t, const Analysis *a) {
    if (a->name[0] == '\0') {
        if (!t->candidateWeak || t->weakGap++ >= WEAK_MISSES) candidateForget(t);
        return;
    }
    if (strcmp(a->name, t->candidate) == 0 || edgeFlip(t, a)) {
        ++t->agreeing;
    } else {
        memcpy(t->candidate, a->name, sizeof t->candidate);
        t->agreeing = 1;
    }
    t->candidateWeak = a->found.weak;
    t->weakGap = 0;
    /* Restart the count from the analyses that are steady with this one. */
    double *p = t->candidatePeriods;
    memmove(p + 1, p, (STABLE_ANALYSES - 1) * sizeof *p);
    p[0] = a->found.period;
    int steady = 1;
    const double limit = a->found.weak ? t->weakLimit : t->steadyLimit;
    while (steady < t->agreeing && steady < STABLE_ANALYSES && p[steady] <= p[0] * limit && p[steady] >= p[0] / limit)
        ++steady;
    if (steady < STABLE_ANALYSES && steady < t->agreeing) t->agreeing = steady;
}

/* The same letter and modifier in another octave. */
static int octaveApart(const char *a, const char *b) {
    const size_t la = a[1] == '#' ? 2 : 1, lb = b[1] == '#' ? 2 : 1;
    return a[0] != '\0' && b[0] != '\0' && la == lb && memcmp(a, b, la) == 0 && strcmp(a + la, b + lb) != 0;
}

/* Whether `period` is a half, a third or a quarter of `of`, within
 * HARMONIC_SPREAD. */
static int harmonicOf(double of, double period) {
    for (int k = 2; k <= 4; ++k)
        if (fabs(period * k - of) <= HARMONIC_SPREAD * of) return 1;
    return 0;
}

static int clear(const Analysis *a) { return a->found.clarity <= UNCLEAR; }

/* The held note's onset is its own: early, it gives way to an octave. */
static int onsetsOwn(const TunepitchTuner *t, const Analysis *a) {
    return holding(t) && t->sinceStrike < OWN_ONSET_ANALYSES &&
           ((t->heldClarity > UNCLEAR && clear(a)) || a->level >= t->startDb + OWN_ONSET_RISE_DB);
}

/* The octave rule: an octave from the held note, or with none a period
 * whose part repeats. */
static int octaveRule(const TunepitchTuner *t, const Analysis *a) {
    return holding(t) ? octaveApart(a->name, t->name) && !onsetsOwn(t, a) : a->found.partRepeats;
}

/* The analyses in a row the candidate needs. */
static int analysesNeeded(const TunepitchTuner *t, const Analysis *a) {
    int needed = STABLE_ANALYSES;
    if (octaveRule(t, a))
        needed *= OCTAVE_FACTOR;
    else if (a->nearEdge)
        needed *= EDGE_FACTOR;
    if (!clear(a)) needed += holding(t) && t->sinceRise > UNCLEAR_ONSET_AGE ? needed : UNCLEAR_EXTRA;
    if (a->found.weak) needed += WEAK_EXTRA;
    if (!a->onsetLevel) needed += QUIET_EXTRA;
    return needed;
}

/* The release rule: a harmonic of the last note while the level falls. */
static int releaseHarmonic(const TunepitchTuner *t, const Analysis *a) {
    return a->falling && harmonicOf(t->lastPeriod, a->found.period);
}

/* The decay rule: what a decay holds back is a tail's pitch, one
 * harmonically related to the last note (its partials, the octave below),
 * an unclear one, or one near its semitone's edge (a vibrato drifting
 * into the neighbour as it fades).  A clear pitch of its own is the next
 * note of a phrase that has faded, or dropped, far under its peak. */
static int decayTail(const TunepitchTuner *t, const Analysis *a) {
    const double period = a->found.period, last = t->lastPeriod;
    const int related = last > 0.0 && (harmonicOf(last, period) || harmonicOf(period, last));
    return levelInDecay(t, a) && (related || !clear(a) || octaveRule(t, a) || a->nearEdge);
}

/* The quiet rule: under the floor's margin, unless noise at the floor's
 * level has just stopped. */
static int quietRule(const TunepitchTuner *t, const Analysis *a) {
    return !a->onsetLevel && !(!holding(t) && t->sinceNoise <= QUIET_AGE);
}

/* The octave-below rule: while the level still rises steeply at an
 * onset, a pitch whose half period also repeats may be the octave below
 * the note (a flute's breath before the note speaks): it waits for the
 * rise to end. */
static int octaveBelowRule(const TunepitchTuner *t, const Analysis *a) {
    return !holding(t) && a->rising && a->found.halfRepeats;
}

/* The weak-edge rule. */
static int weakNearEdge(const Analysis *a) { return a->found.weak && a->nearEdge; }

/* The common-multiple rule. */
static int commonMultiple(const TunepitchTuner *t, const Analysis *a) {
    double power[COMMON_PARTIALS];
    if (!(a->hz > 0.0) || partialHarmonics(t->partial, a->hz, COMMON_PERIODS, COMMON_PARTIALS, power) < COMMON_PARTIALS)
        return 0;
    double strongest = 0.0;
    for (int k = 0; k < COMMON_PARTIALS; ++k)
        if (power[k] > strongest) strongest = power[k];
    if (!(strongest > 0.0) || power[0] >= COMMON_FUNDAMENTAL * strongest) return 0;
    for (int k = 1; k < COMMON_PARTIALS; ++k)
        if (power[k] < COMMON_GAP * strongest) return 1;
    return 0;
}

int candidateShows(const TunepitchTuner *t, const Analysis *a) {
    return a->name[0] != '\0' && t->agreeing >= analysesNeeded(t, a) && !releaseHarmonic(t, a) && !humHoldsBack(t, a) &&
           !octaveBelowRule(t, a) && !quietRule(t, a) && !decayTail(t, a) && !weakNearEdge(a) && !commonMultiple(t, a);
}
