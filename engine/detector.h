/* SPDX-License-Identifier: MIT */
/*
 * The engine's detector: the YIN difference function of the newest
 * samples against each lag before them, computed by FFT (fft.h), and the
 * choice of a period among its dips.  What a period means for the note on
 * show (its name, its start and end, the display) is the tracker's
 * (tuner.c).
 */
#ifndef TUNEPITCH_ENGINE_DETECTOR_H
#define TUNEPITCH_ENGINE_DETECTOR_H

#include <stddef.h>

typedef struct Detector Detector;

/* A detector for a rate from TUNEPITCH_TUNER_MIN_RATE to _MAX_RATE; NULL if memory runs out.
 * The only place that allocates. */
Detector *detectorCreate(double rate);
void detectorDestroy(Detector *d);

/* The hop at a rate: the largest power of two up to 1/172 s (5.8 ms). */
size_t detectorHopFor(double rate);

/* Samples between analyses (chosen for the rate in detectorCreate), the
 * comparison window (three hops) and what one analysis reads.  These and
 * the periods below count samples of the input, whatever share of them
 * the analysis takes (every second, fourth ... one from 88.2 kHz up) or
 * interpolates (two, four ... per sample under 32 kHz). */
size_t detectorHop(const Detector *d);
size_t detectorWindow(const Detector *d);
size_t detectorSpan(const Detector *d);

/* Analyses the detectorSpan() samples at `x`, oldest first.  Allocates
 * nothing; so does everything below. */
void detectorAnalyse(Detector *d, const float *x);

/* The note the tracker holds, to be followed in the latest analysis. */
typedef struct {
    double period; /* samples, of the latest analysis that followed it */
    int young;     /* early in the note, when a held octave below may give way to it */
} DetectorHeld;

/* The period the latest analysis gives. */
typedef struct {
    double period;   /* samples, between samples; 0 for none */
    int fresh;       /* a pitch new to the tracker was found, taken or not */
    int halfRepeats; /* half the period repeats as well: the period may be the octave below the note */
    int partRepeats; /* so does a half, a third or a quarter of it: the period may be a multiple of the note's */
    double clarity;  /* d' at the period's lag: near 0 for a clean repetition */
    int weak;        /* a low period's dip, none under the threshold for a new pitch */
} DetectorPeriod;

/* What an analysis that finds no period gives: no clarity to speak of, so
 * that no rule takes it for a clean reading. */
#define DETECTOR_NO_PERIOD ((DetectorPeriod){.clarity = 1.0})

/* The held note's period while its dip lasts (none with `held` NULL), or,
 * with `lookForNew`, a new pitch's where it repeats far better: the next
 * note over the last one's release. */
DetectorPeriod detectorPeriod(const Detector *d, const DetectorHeld *held, int lookForNew);

#endif /* TUNEPITCH_ENGINE_DETECTOR_H */
