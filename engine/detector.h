/* SPDX-License-Identifier: MIT */
/*
 * The engine's analysis of one window: the YIN difference function of the
 * newest samples against each lag before them, computed by FFT (fft.h),
 * its cumulative mean normalisation, and the lag refined between samples.
 * It measures; choosing among its dips is the tracker's (tuner.c).
 */
#ifndef TUNEPITCH_ENGINE_DETECTOR_H
#define TUNEPITCH_ENGINE_DETECTOR_H

#include <stddef.h>

struct TunepitchFft;

typedef struct {
    double rate;
    size_t hop;    /* samples between analyses */
    size_t window; /* W: the newest samples, compared with each lag before them */
    size_t lagMin, lagMax;
    size_t span; /* W + lagMax + 1: what one analysis reads */
    size_t fftSize;
    struct TunepitchFft *fft;
    float *frame;         /* fftSize: the span, zero-padded */
    float *reference;     /* fftSize: the newest W samples alone, where they lie in the span */
    float *correlation;   /* fftSize: r(tau) */
    double *energyPrefix; /* span + 1 running sums of squares */
    double *difference;   /* d(tau), lagMax + 1 */
    double *normalised;   /* d'(tau), lagMax + 1 */
    double energy;        /* of the newest W samples */
} Detector;

/* Sets a detector up for a rate (8000 to 384000 Hz); 0 if memory runs
 * out.  The only place that allocates. */
int detectorInit(Detector *d, double rate);
void detectorFree(Detector *d);

/* Analyses the `span` samples at `x`, oldest first: fills energy,
 * difference and normalised.  Allocates nothing. */
void detectorAnalyse(Detector *d, const float *x);

/* The lag of the deepest local minimum of d' within [lo, hi], or 0. */
size_t detectorDipIn(const Detector *d, size_t lo, size_t hi);

/* The first local minimum of d' below `threshold`, followed down to its
 * bottom, or 0. */
size_t detectorFirstDipBelow(const Detector *d, double threshold);

/* The period in samples at the dip `lag`, between samples: the minimum of
 * the cosine through three values of d, which is exact for a sinusoid and
 * tends to the parabola as the period grows. */
double detectorRefine(const Detector *d, size_t lag);

/* The least value of d between samples near `lag`, from the same
 * cosine: at a short period the samples miss the true minimum, and
 * comparing raw samples of d across lags would favour the lag that
 * happens to fall nearer its own minimum. */
double detectorDepth(const Detector *d, size_t lag);

#endif /* TUNEPITCH_ENGINE_DETECTOR_H */
