/* SPDX-License-Identifier: MIT */
/* The tracker's level and noise floor: the gates a sound passes to be
 * analysed, the floor that follows the room, and the decay under the
 * sound's peak in which a tail's pitch is held back. */
#include <math.h>

#include "tracker.h"

/* Levels in dBFS (RMS): nothing below the absolute gate is a note; a new
 * note must stand this far above the noise floor, and a held one holds
 * down to the lower margin. */
#define GATE_DB (-85.0)
#define HOLD_GATE_DB (-90.0)
#define ONSET_MARGIN_DB 6.0
#define HOLD_MARGIN_DB 3.0
/* Sound is a note only while at least this share of its energy lies in
 * the band (a held one down to HOLD_SHARE): the rest of a 5 kHz or
 * higher tone that the low-pass lets through is not a note. */
#define IN_BAND_SHARE 0.5
#define HOLD_SHARE 0.25
/* The floor follows quieter unpitched analyses at once, and louder ones
 * slowly (a time constant of about 50 analyses, 0.3 s) once no pitch has
 * been found for FLOOR_UNPITCHED analyses (46 ms): the unpitched moments
 * of a note not yet shown are no noise. */
#define FLOOR_RISE 0.02
#define FLOOR_UNPITCHED 8
/* Unpitched sound down to this under the floor is at its level (for the
 * quiet rule, candidate.c). */
#define NOISE_UNDER_FLOOR_DB 3.0
/* The level falls in a release when it is FALL_DB under the level RECENT
 * analyses ago (46 ms) and RELEASE_DB or more under the held note's peak;
 * it rises steeply at an onset by RISE_DB over RISE_SPAN analyses
 * (23 ms). */
#define FALL_DB 1.0
#define RELEASE_DB 12.0
#define RISE_DB 6.0
#define RISE_SPAN 4
/* A rise of ONSET_RISE_DB from the least of the last RECENT levels is an
 * onset (the hum and unclear rules read how long ago). */
#define ONSET_RISE_DB 9.0
/* The decay: DECAY_DB or more under the sound's peak since its onset or
 * the latest note that took over (one that takes over from a note held
 * DECAY_RESTART_ANALYSES, 0.3 s, or more), with no onset (a rise of
 * DECAY_ONSET_DB within RECENT analyses: a tail's beating swings less)
 * for DECAY_ONSET_AGE analyses.  The peak is forgotten once, with no note
 * held, the level stays under the onset margin over the floor for
 * SILENT_ANALYSES (0.14 s: a tail near the floor dips under it for a
 * while). */
#define DECAY_DB 20.0
#define DECAY_ONSET_DB 20.0
#define DECAY_ONSET_AGE 16
#define DECAY_RESTART_ANALYSES 52
#define SILENT_ANALYSES 24

void levelMeasure(TunepitchTuner *t, Analysis *a) {
    const size_t W = t->window;
    double sum[4];
    for (int k = 0; k < 4; ++k) sum[k] = t->hops[0][k] + t->hops[1][k] + t->hops[2][k];
    a->energy = fmax(0.0, sum[1] - sum[0] * sum[0] / (double)W);
    a->fullEnergy = fmax(0.0, sum[3] - sum[2] * sum[2] / (double)W);
    const double level = dbOf(a->energy / (double)W);
    a->level = level;
    double least = level;
    for (int i = 0; i < RECENT; ++i)
        if (t->levels[i] < least) least = t->levels[i];
    const double before = t->levels[(t->levelsAt + RECENT - RISE_SPAN) % RECENT];
    a->falling = level < t->levels[t->levelsAt] - FALL_DB && level < t->peakDb - RELEASE_DB;
    a->rising = level > before + RISE_DB;
    /* Not at the start, where the window fills from nothing. */
    const int filled = t->display.analyses > RECENT + 3;
    t->sinceRise = countSince(t->sinceRise, filled && level >= least + ONSET_RISE_DB, COUNT_LIMIT);
    t->sinceOnset = countSince(t->sinceOnset, filled && level >= least + DECAY_ONSET_DB, COUNT_LIMIT);
    t->levels[t->levelsAt] = level;
    t->levelsAt = (t->levelsAt + 1) % RECENT;
    if (t->sinceOnset == 0 || level > t->soundPeakDb) t->soundPeakDb = level;
}

/* A pitch is looked for in any sound above the gate, the floor's margin
 * aside, so that the floor can tell a note from the noise. */
void levelFindPeriod(TunepitchTuner *t, Analysis *a) {
    const int audible = a->level >= GATE_DB && a->energy >= IN_BAND_SHARE * a->fullEnergy;
    a->onsetLevel = audible && a->level >= t->floorDb + ONSET_MARGIN_DB;
    const int held = holding(t) && a->level >= HOLD_GATE_DB && a->energy >= HOLD_SHARE * a->fullEnergy &&
                     a->level >= t->floorDb + HOLD_MARGIN_DB;
    a->found = DETECTOR_NO_PERIOD;
    if (held || audible) {
        detectorAnalyse(t->detector, t->frame);
        const DetectorHeld note = {t->period, noteYoungForOctaves(t)};
        a->found = detectorPeriod(t->detector, held ? &note : NULL, audible);
    }
}

void levelFollowFloor(TunepitchTuner *t, const Analysis *a) {
    const double level = a->level;
    t->silentRun = countSince(t->silentRun, holding(t) || a->onsetLevel, COUNT_LIMIT);
    if (t->silentRun >= SILENT_ANALYSES) t->soundPeakDb = SILENCE_DB;
    t->sincePitch = countSince(t->sincePitch, a->found.fresh, COUNT_LIMIT);
    t->sinceNoise = countSince(
        t->sinceNoise, !a->found.fresh && level >= GATE_DB && level >= t->floorDb - NOISE_UNDER_FLOOR_DB, COUNT_LIMIT);
    if (!holding(t) && humSetsFloor(t)) {
        /* Steady hum is the room's, and a note must stand above it. */
        t->floorDb = level;
    } else if (!holding(t) && !a->found.fresh && (level < t->floorDb || t->sincePitch >= FLOOR_UNPITCHED)) {
        t->floorDb = level < t->floorDb ? level : t->floorDb + FLOOR_RISE * (level - t->floorDb);
    }
}

int levelInDecay(const TunepitchTuner *t, const Analysis *a) {
    return a->level < t->soundPeakDb - DECAY_DB && t->sinceOnset > DECAY_ONSET_AGE;
}

void levelNoteBegins(TunepitchTuner *t, const Analysis *a) {
    if (t->floorDb > a->level - ONSET_MARGIN_DB) t->floorDb = a->level - ONSET_MARGIN_DB;
    /* A note that takes over from one held past its young analyses is no
     * tail: the decay is measured from it, so that a phrase fading note by
     * note goes on naming its notes.  A first note keeps its attack's
     * peak; so does a vibrato crossing into the neighbour (read near the
     * semitone's edge) and back. */
    if (holding(t) && t->sinceStrike >= DECAY_RESTART_ANALYSES && !a->nearEdge) t->soundPeakDb = a->level;
}
