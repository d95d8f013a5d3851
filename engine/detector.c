/* SPDX-License-Identifier: MIT */
#include "detector.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fft.h"

/* The lowest and highest pitches looked for: piano A0 (27.5 Hz) and C8
 * (4186 Hz), each with a margin. */
#define LOWEST_HZ 25.0
#define HIGHEST_HZ 5000.0

int detectorInit(Detector *d, double rate) {
    memset(d, 0, sizeof *d);
    d->rate = rate;
    /* About 5.8 ms between analyses and a 17 ms comparison window (256 and
     * 768 samples at 44.1 and 48 kHz): short enough for a note from E2 up
     * to show within 50 ms of its onset, and longer than a period of E2. */
    d->hop = 1;
    while (d->hop * 2 <= (size_t)(rate / 172.0)) d->hop *= 2;
    d->window = 3 * d->hop;
    d->lagMax = (size_t)ceil(rate / LOWEST_HZ);
    d->lagMin = (size_t)floor(rate / HIGHEST_HZ);
    if (d->lagMin < 2) d->lagMin = 2;
    d->span = d->window + d->lagMax + 1;
    /* The reference sits at the end of the span, so its correlation with
     * the span at lags up to lagMax never wraps once the size covers the span. */
    d->fftSize = tunepitchFftSize(d->span);
    d->fft = tunepitchFftCreate(d->fftSize);
    d->frame = calloc(d->fftSize, sizeof *d->frame);
    d->reference = calloc(d->fftSize, sizeof *d->reference);
    d->correlation = calloc(d->fftSize, sizeof *d->correlation);
    d->energyPrefix = calloc(d->span + 1, sizeof *d->energyPrefix);
    d->difference = calloc(d->lagMax + 2, sizeof *d->difference);
    d->normalised = calloc(d->lagMax + 2, sizeof *d->normalised);
    if (!d->fft || !d->frame || !d->reference || !d->correlation || !d->energyPrefix || !d->difference ||
        !d->normalised) {
        detectorFree(d);
        return 0;
    }
    return 1;
}

void detectorFree(Detector *d) {
    tunepitchFftDestroy(d->fft);
    free(d->frame);
    free(d->reference);
    free(d->correlation);
    free(d->energyPrefix);
    free(d->difference);
    free(d->normalised);
    memset(d, 0, sizeof *d);
}

void detectorAnalyse(Detector *d, const float *x) {
    const size_t W = d->window, S = d->span, ref = S - W;

    d->energyPrefix[0] = 0.0;
    for (size_t j = 0; j < S; ++j) d->energyPrefix[j + 1] = d->energyPrefix[j] + (double)x[j] * x[j];
    d->energy = d->energyPrefix[S] - d->energyPrefix[ref];

    /* r(tau) = sum of x[j] x[j - tau] over the newest W samples, for every
     * lag at once, by the FFT's correlation of the reference with the
     * span; the frames' padding stays zero from the allocation. */
    memcpy(d->reference + ref, x + ref, W * sizeof *x);
    memcpy(d->frame, x, S * sizeof *x);
    tunepitchFftCorrelate(d->fft, d->reference, d->frame, d->correlation);

    /* d(tau) = sum (x[j] - x[j - tau])^2 = e(ref) + e(ref - tau) - 2 r(tau);
     * then d'(tau) = d(tau) tau / sum of d(1..tau). */
    double running = 0.0;
    d->difference[0] = 0.0;
    d->normalised[0] = 1.0;
    for (size_t tau = 1; tau <= d->lagMax + 1 && tau <= ref; ++tau) {
        const double shifted = d->energyPrefix[S - tau] - d->energyPrefix[ref - tau];
        double diff = d->energy + shifted - 2.0 * (double)d->correlation[tau];
        if (diff < 0.0) diff = 0.0;
        d->difference[tau] = diff;
        running += diff;
        d->normalised[tau] = running > 0.0 ? diff * (double)tau / running : 1.0;
    }
}

static int isDip(const Detector *d, size_t tau) {
    return d->normalised[tau] <= d->normalised[tau - 1] && d->normalised[tau] <= d->normalised[tau + 1];
}

size_t detectorDipIn(const Detector *d, size_t lo, size_t hi) {
    if (lo < d->lagMin) lo = d->lagMin;
    if (hi > d->lagMax) hi = d->lagMax;
    size_t best = 0;
    for (size_t tau = lo; tau <= hi; ++tau)
        if (isDip(d, tau) && (best == 0 || d->normalised[tau] < d->normalised[best])) best = tau;
    return best;
}

size_t detectorFirstDipBelow(const Detector *d, double threshold) {
    for (size_t tau = d->lagMin; tau <= d->lagMax; ++tau) {
        if (d->normalised[tau] < threshold) {
            while (tau < d->lagMax && d->normalised[tau + 1] < d->normalised[tau]) ++tau;
            return tau;
        }
    }
    return 0;
}

/* The cosine A - B cos(w (tau - P)) through d at lag - 1, lag and lag + 1,
 * w = 2 pi / P: its period P and its minimum A - B.  The raw difference
 * may bottom out a sample beside d'. */
static void fitCosine(const Detector *d, size_t lag, double *period, double *minimum) {
    if (lag > d->lagMin && d->difference[lag - 1] < d->difference[lag])
        --lag;
    else if (lag < d->lagMax && d->difference[lag + 1] < d->difference[lag])
        ++lag;
    const double a = d->difference[lag - 1], b = d->difference[lag], c = d->difference[lag + 1];
    /* Three samples give the offset u = tau - P through
     * tan(w u) = (c - a)(1 - cos w) / ((a + c - 2b) sin w).  P appears on
     * both sides: three rounds settle it. */
    const double pi = 3.14159265358979323846;
    *period = (double)lag;
    *minimum = b;
    double offset = 0.0, w = 2.0 * pi / (double)lag;
    for (int round = 0; round < 3; ++round) {
        w = 2.0 * pi / *period;
        offset = atan2((c - a) * (1.0 - cos(w)), (a + c - 2.0 * b) * sin(w)) / w;
        if (!(fabs(offset) <= 1.0)) {
            *period = (double)lag;
            return;
        }
        *period = (double)lag - offset;
    }
    const double depth = cos(w * offset) * (1.0 - cos(w));
    if (depth > 0.0) {
        const double B = (0.5 * (a + c) - b) / depth;
        const double m = b + B * cos(w * offset) - B;
        *minimum = m > 0.0 ? m : 0.0;
    }
}

double detectorRefine(const Detector *d, size_t lag) {
    double period, minimum;
    fitCosine(d, lag, &period, &minimum);
    return period;
}

double detectorDepth(const Detector *d, size_t lag) {
    double period, minimum;
    fitCosine(d, lag, &period, &minimum);
    return minimum;
}
