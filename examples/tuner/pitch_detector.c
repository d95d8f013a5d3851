/* SPDX-License-Identifier: MIT */
#include "pitch_detector.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <kiss_fftr.h>

/* A window whose mean square lies below this (-60 dBFS) is silence. */
#define LEVEL_GATE (0.001 * 0.001)
/* YIN's absolute threshold on the normalised difference. */
#define THRESHOLD 0.15

struct PitchDetector {
    double rate;
    size_t window; /* W: samples summed for each lag */
    size_t lagMin, lagMax;
    size_t fftSize; /* 2W: the correlation of W against W + lagMax samples does not wrap */
    kiss_fftr_cfg forward, inverse;
    float *frame; /* fftSize samples, zero-padded */
    float *correlation;
    kiss_fft_cpx *spectrumA, *spectrumB;
    double *difference;
};

PitchDetector *pitchDetectorCreate(double sampleRate) {
    if (!(sampleRate >= 8000.0 && sampleRate <= 192000.0)) return NULL;
    PitchDetector *d = calloc(1, sizeof *d);
    if (d == NULL) return NULL;
    d->rate = sampleRate;
    d->lagMax = (size_t)ceil(sampleRate / PITCH_DETECTOR_LOWEST_HZ);
    d->lagMin = (size_t)floor(sampleRate / PITCH_DETECTOR_HIGHEST_HZ);
    if (d->lagMin < 2) d->lagMin = 2;
    d->window = 1;
    while (d->window < d->lagMax) d->window *= 2;
    d->fftSize = 2 * d->window;
    d->forward = kiss_fftr_alloc((int)d->fftSize, 0, NULL, NULL);
    d->inverse = kiss_fftr_alloc((int)d->fftSize, 1, NULL, NULL);
    d->frame = calloc(d->fftSize, sizeof *d->frame);
    d->correlation = calloc(d->fftSize, sizeof *d->correlation);
    d->spectrumA = calloc(d->fftSize / 2 + 1, sizeof *d->spectrumA);
    d->spectrumB = calloc(d->fftSize / 2 + 1, sizeof *d->spectrumB);
    d->difference = calloc(d->lagMax + 1, sizeof *d->difference);
    if (!d->forward || !d->inverse || !d->frame || !d->correlation || !d->spectrumA || !d->spectrumB ||
        !d->difference) {
        pitchDetectorDestroy(d);
        return NULL;
    }
    return d;
}

void pitchDetectorDestroy(PitchDetector *d) {
    if (d == NULL) return;
    kiss_fftr_free(d->forward);
    kiss_fftr_free(d->inverse);
    free(d->frame);
    free(d->correlation);
    free(d->spectrumA);
    free(d->spectrumB);
    free(d->difference);
    free(d);
}

/* An analysis reads W + lagMax samples: every lag compares W of them. */
size_t pitchDetectorWindow(const PitchDetector *d) { return d->window + d->lagMax; }

size_t pitchDetectorHop(const PitchDetector *d) { return d->window / 4; }

double pitchDetectorAnalyse(PitchDetector *d, const float *x) {
    const size_t W = d->window, N = d->fftSize;
    double energy = 0.0;
    for (size_t j = 0; j < W; ++j) energy += (double)x[j] * x[j];
    if (energy / (double)W < LEVEL_GATE) return 0.0;

    /* r(tau) = sum over j < W of x[j] x[j + tau], for every lag at once:
     * the spectrum of the first W samples, conjugated, times that of all
     * W + lagMax, back to the time domain. */
    memset(d->frame, 0, N * sizeof *d->frame);
    memcpy(d->frame, x, W * sizeof *x);
    kiss_fftr(d->forward, d->frame, d->spectrumA);
    memcpy(d->frame, x, (W + d->lagMax) * sizeof *x);
    kiss_fftr(d->forward, d->frame, d->spectrumB);
    for (size_t k = 0; k <= N / 2; ++k) {
        const kiss_fft_cpx a = d->spectrumA[k], b = d->spectrumB[k];
        d->spectrumA[k].r = a.r * b.r + a.i * b.i;
        d->spectrumA[k].i = a.r * b.i - a.i * b.r;
    }
    kiss_fftri(d->inverse, d->spectrumA, d->correlation);

    /* d(tau) = sum (x[j] - x[j + tau])^2 = e(0) + e(tau) - 2 r(tau), with
     * e(tau) the energy of x[tau .. tau + W), kept as a running sum; then
     * the cumulative mean normalised difference d'(tau). */
    double shifted = energy, running = 0.0;
    d->difference[0] = 1.0;
    for (size_t tau = 1; tau <= d->lagMax; ++tau) {
        shifted += (double)x[tau + W - 1] * x[tau + W - 1] - (double)x[tau - 1] * x[tau - 1];
        double diff = energy + shifted - 2.0 * d->correlation[tau] / (double)N;
        if (diff < 0.0) diff = 0.0;
        running += diff;
        d->difference[tau] = running > 0.0 ? diff * (double)tau / running : 1.0;
    }

    /* The first dip below the threshold, followed to its minimum. */
    size_t best = 0;
    for (size_t tau = d->lagMin; tau < d->lagMax; ++tau) {
        if (d->difference[tau] < THRESHOLD) {
            while (tau + 1 < d->lagMax && d->difference[tau + 1] < d->difference[tau]) ++tau;
            best = tau;
            break;
        }
    }
    if (best == 0) return 0.0; /* no clear period: noise, or a chord */

    /* The minimum between lags, from the parabola through three values. */
    const double a = d->difference[best - 1], b = d->difference[best], c = d->difference[best + 1];
    const double curvature = a - 2.0 * b + c;
    const double offset = curvature > 0.0 ? 0.5 * (a - c) / curvature : 0.0;
    return d->rate / ((double)best + offset);
}
