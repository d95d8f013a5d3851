/* SPDX-License-Identifier: MIT */
#include "detector.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine_math.h"
#include "engine_memory.h"
#include "fft.h"

/* The lowest and highest pitches looked for: piano A0 (27.5 Hz) and C8
 * (4186 Hz), each with a margin. */
#define LOWEST_HZ 25.0
#define HIGHEST_HZ 5000.0
/* The analysis runs at the input's rate divided by the largest power of
 * two that leaves at least ANALYSIS_HZ: the band ends at 4.6 kHz
 * (tuner.c), so every second, fourth ... sample of it holds all of it,
 * and 384 kHz costs about what 48 kHz does.  Not lower: at 22 to 24 kHz
 * a top note's period spans six samples, and its reading strays past the
 * 0.1 c that pure tones hold. */
#define ANALYSIS_HZ 44100.0
/* Below UPSAMPLED_HZ the analysis runs at the input's rate times the
 * least power of two that reaches it: at 8 kHz a tone at 0.42 of the rate
 * spans 2.4 samples, and d' at whole lags misses its period and dips at
 * a multiple (3000 Hz read as 1000 Hz).  The samples between are
 * interpolated by a windowed sinc of 2 * INTERPOLATION_HALF taps (a
 * Blackman window: the images of a tone at 0.42 of the input's rate fall
 * 0.16 of it away, beyond the window's transition), which delays the
 * analysis by INTERPOLATION_HALF input samples. */
#define UPSAMPLED_HZ 32000.0
#define INTERPOLATION_HALF 16
/* YIN's threshold on d' for a new pitch, and the looser one that keeps a
 * held note through its decay, when partials drift and noise grows. */
#define NEW_THRESHOLD 0.15
#define HOLD_THRESHOLD 0.35
/* A new pitch takes over from a followed note when its d' is at most
 * this fraction of the note's. */
#define OVERTAKE_RATIO 0.5
/* A held note is followed within this many cents of its last period. */
#define FOLLOW_CENTS 60.0
/* The period doubled is taken when d there is this much smaller: the
 * signal repeats far better over two periods than over one, so the one
 * was a strong second harmonic over a weak fundamental (a low string's
 * decay).  A held period is cut to a half, a third or a quarter when d
 * there is at most HALF_RATIO times as large: the signal repeats nearly as
 * well over the part, so the higher note is what sounds.  The gap between the two ratios
 * keeps a note from flipping between them. */
#define SUBHARMONIC_RATIO 0.25
#define HALF_RATIO 2.5
/* Below this d' a period repeats as cleanly as rounding allows, and
 * comparing it with its double means nothing. */
#define CLEAN_PERIOD 0.02
/* The dip of a period's part (a half, a third, a quarter) or of its
 * double is looked for within 3 % of the lag: the dips of a real signal
 * lie a little off the exact ratio, and wider would take in a neighbour's. */
#define PART_LOW 0.97
#define PART_HIGH 1.03
/* A dip further out than the first one under the threshold, up to
 * NEAR_LOWER times its lag (a major third lower), whose d' is under
 * DEEPER_RATIO times the first's, is the period: the first was a dip that
 * a piano's stretched partials or an attack's noise leave a little before
 * it, not a higher pitch (a harmonic signal has no dip between its period
 * and twice it). */
#define NEAR_LOWER 1.26
#define DEEPER_RATIO 0.5
/* With no dip under NEW_THRESHOLD, the deepest under HOLD_THRESHOLD at a
 * period of WEAK_HZ or lower is a weak reading: a low string's stretched
 * partials keep its d' high however steady its pitch.  The tracker shows
 * one only once it has held steady for longer. */
#define WEAK_HZ 110.0

struct Detector {
    double rate;   /* of the analysis: the input's over `step`, or times `up` */
    size_t step;   /* input samples a sample of the analysis stands for */
    size_t up;     /* samples of the analysis per input sample, when step is 1 */
    size_t input;  /* input samples one analysis reads */
    float *kernel; /* up phases of 2 * INTERPOLATION_HALF taps, when up is above 1 */
    size_t hop;    /* samples between analyses */
    size_t window; /* W: the newest samples, compared with each lag before them */
    size_t lagMin, lagMax;
    size_t span; /* W + lagMax + 1: what one analysis reads */
    size_t fftSize;
    double followSpread; /* FOLLOW_CENTS as a ratio of periods */
    TunepitchFft *fft;
    float *reference;     /* the FFT's frame 0: the newest W samples alone, where they lie in the span */
    float *reversed;      /* its frame 1: the span reversed in time, sample j at (fftSize - j) mod fftSize */
    double *energyPrefix; /* span + 1 running sums of squares */
    double *difference;   /* d(tau), lagMax + 1 */
    double *cumulative;   /* the sum of d(1..tau), lagMax + 1 */
    double *normalised;   /* d'(tau), lagMax + 1 */
    double energy;        /* of the newest W samples */
    float *taken;         /* span: every step-th input sample, or the interpolated ones */
};

size_t detectorHopFor(double rate) {
    size_t hop = 1;
    while (hop * 2 <= (size_t)(rate / 172.0)) hop *= 2;
    return hop;
}

Detector *detectorCreate(double rate) {
    Detector *d = engineCalloc(1, sizeof *d);
    if (d == NULL) return NULL;
    d->step = 1;
    while (rate / (double)(2 * d->step) >= ANALYSIS_HZ) d->step *= 2;
    d->up = 1;
    while (rate * (double)d->up < UPSAMPLED_HZ) d->up *= 2;
    d->rate = rate / (double)d->step * (double)d->up;
    rate = d->rate;
    d->followSpread = pow(2.0, FOLLOW_CENTS / 1200.0);
    /* The hop, the largest power of two up to 1/172 s (5.8 ms), and a
     * comparison window of three hops: short enough for a note from E2 up
     * to show within 50 ms of its onset, and longer than a period of E2. */
    d->hop = detectorHopFor(rate);
    d->window = 3 * d->hop;
    d->lagMax = (size_t)ceil(rate / LOWEST_HZ);
    d->lagMin = (size_t)floor(rate / HIGHEST_HZ);
    if (d->lagMin < 2) d->lagMin = 2;
    d->span = d->window + d->lagMax + 1;
    d->input = d->span * d->step;
    if (d->up > 1) d->input = (size_t)(2 * INTERPOLATION_HALF) + (d->span - 1 + d->up - 1) / d->up + 1;
    /* The reference sits at the end of the span, so its correlation with
     * the span at lags up to lagMax never wraps once the size covers the span. */
    d->fftSize = tunepitchFftSize(d->span);
    d->fft = tunepitchFftCreate(d->fftSize);
    d->energyPrefix = engineCalloc(d->span + 1, sizeof *d->energyPrefix);
    d->difference = engineCalloc(d->lagMax + 2, sizeof *d->difference);
    d->cumulative = engineCalloc(d->lagMax + 2, sizeof *d->cumulative);
    d->normalised = engineCalloc(d->lagMax + 2, sizeof *d->normalised);
    const int resampled = d->step > 1 || d->up > 1;
    d->taken = resampled ? engineCalloc(d->span, sizeof *d->taken) : NULL;
    d->kernel = d->up > 1 ? engineCalloc(d->up * 2 * INTERPOLATION_HALF, sizeof *d->kernel) : NULL;
    if (!d->fft || !d->energyPrefix || !d->difference || !d->cumulative || !d->normalised || (resampled && !d->taken) ||
        (d->up > 1 && !d->kernel)) {
        detectorDestroy(d);
        return NULL;
    }
    d->reference = tunepitchFftFrame(d->fft, 0);
    d->reversed = tunepitchFftFrame(d->fft, 1);
    /* Phase p's taps weigh input samples -HALF + 1 to HALF from the one
     * before the point p / up past it; each phase sums to 1, so that no
     * phase's level differs. */
    for (size_t p = 0; p < d->up && d->up > 1; ++p) {
        float *c = d->kernel + p * 2 * INTERPOLATION_HALF;
        double sum = 0.0, taps[2 * INTERPOLATION_HALF];
        for (int n = -INTERPOLATION_HALF + 1; n <= INTERPOLATION_HALF; ++n) {
            const double x = (double)p / (double)d->up - (double)n;
            const double sinc = x == 0.0 ? 1.0 : sin(ENGINE_PI * x) / (ENGINE_PI * x);
            const double y = (x + INTERPOLATION_HALF) / (2.0 * INTERPOLATION_HALF);
            const double window = 0.42 - 0.5 * cos(2.0 * ENGINE_PI * y) + 0.08 * cos(4.0 * ENGINE_PI * y);
            sum += taps[n + INTERPOLATION_HALF - 1] = sinc * window;
        }
        for (int k = 0; k < 2 * INTERPOLATION_HALF; ++k) c[k] = (float)(taps[k] / sum);
    }
    return d;
}

void detectorDestroy(Detector *d) {
    if (d == NULL) return;
    tunepitchFftDestroy(d->fft);
    free(d->energyPrefix);
    free(d->difference);
    free(d->cumulative);
    free(d->normalised);
    free(d->taken);
    free(d->kernel);
    free(d);
}

size_t detectorHop(const Detector *d) { return d->hop * d->step / d->up; }

size_t detectorWindow(const Detector *d) { return d->window * d->step / d->up; }

size_t detectorSpan(const Detector *d) { return d->input; }

/* sums[i] = terms[0] + ... + terms[i], for i < n (in place too): four
 * terms are added among themselves before one addition carries the
 * total on, so that the additions do not each wait on the one before.
 * The sums differ from those taken one term at a time by rounding only. */
static void runningSums(const double *terms, double *sums, size_t n) {
    double total = 0.0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double a = terms[i], ab = a + terms[i + 1], abc = ab + terms[i + 2],
                     abcd = ab + (terms[i + 2] + terms[i + 3]);
        sums[i] = total + a;
        sums[i + 1] = total + ab;
        sums[i + 2] = total + abc;
        sums[i + 3] = total = total + abcd;
    }
    for (; i < n; ++i) sums[i] = total = total + terms[i];
}

void detectorAnalyse(Detector *d, const float *input) {
    const size_t W = d->window, S = d->span, ref = S - W, N = d->fftSize, step = d->step;
    const float *x = input;
    if (step > 1) {
        /* The newest input sample last. */
        for (size_t j = 0; j < S; ++j) d->taken[j] = input[step * j + step - 1];
        x = d->taken;
    } else if (d->up > 1) {
        /* Sample S - 1 - q of the analysis lies q / up input samples before
         * input sample `newest`, which has INTERPOLATION_HALF after it. */
        const size_t up = d->up, newest = d->input - 1 - INTERPOLATION_HALF;
        for (size_t q = 0; q < S; ++q) {
            const size_t whole = q / up, p = (up - q % up) % up;
            const size_t before = newest - whole - (p != 0);
            const float *restrict c = d->kernel + p * 2 * INTERPOLATION_HALF;
            const float *restrict in = input + before - INTERPOLATION_HALF + 1;
            float value = 0.0f;
            for (int k = 0; k < 2 * INTERPOLATION_HALF; ++k) value += c[k] * in[k];
            d->taken[S - 1 - q] = value;
        }
        x = d->taken;
    }

    /* The FFT's frames take the samples where its transforms read them;
     * what lies outside the span and the reference stays zero from
     * create. */
    double *restrict prefix = d->energyPrefix;
    prefix[0] = 0.0;
    for (size_t j = 0; j < S; ++j) prefix[j + 1] = (double)x[j] * x[j];
    runningSums(prefix + 1, prefix + 1, S);
    d->reversed[0] = x[0];
    for (size_t j = 1; j < S; ++j) d->reversed[N - j] = x[j];
    memcpy(d->reference + ref, x + ref, W * sizeof *x);
    d->energy = prefix[S] - prefix[ref];

    /* r(tau) = sum of x[j] x[j - tau] over the newest W samples, for every
     * lag at once: the convolution of the reference with the span
     * reversed. */
    const float *restrict correlation = tunepitchFftConvolve(d->fft);

    /* d(tau) = sum (x[j] - x[j - tau])^2 = e(ref) + e(ref - tau) - 2 r(tau);
     * then d'(tau) = d(tau) tau / sum of d(1..tau), each in a loop of its
     * own, whose steps do not wait on each other. */
    const size_t last = d->lagMax + 1 < ref ? d->lagMax + 1 : ref;
    const double energy = d->energy;
    double *restrict diff = d->difference;
    diff[0] = 0.0;
    d->normalised[0] = 1.0;
    /* e(ref - tau) first, in the array the running sums take next: read
     * backwards apart from the rest, both loops go in vectors. */
    double *restrict shifted = d->cumulative;
    for (size_t tau = 1; tau <= last; ++tau) shifted[tau] = prefix[S - tau] - prefix[ref - tau];
    for (size_t tau = 1; tau <= last; ++tau) {
        const double value = energy + shifted[tau] - 2.0 * (double)correlation[tau];
        diff[tau] = value > 0.0 ? value : 0.0;
    }
    runningSums(diff + 1, d->cumulative + 1, last);
    /* The sum never falls, so the lags where it is none come first, and
     * the divisions after them need no test between them. */
    size_t tau = 1;
    for (; tau <= last && !(d->cumulative[tau] > 0.0); ++tau) d->normalised[tau] = 1.0;
    const double *restrict sum = d->cumulative;
    double *restrict normalised = d->normalised;
    /* Lags fit an int (lagMax is at most 15361), whose conversion goes in
     * vectors. */
    for (; tau <= last; ++tau) normalised[tau] = diff[tau] * (double)(int)tau / sum[tau];
}

static int isDip(const Detector *d, size_t tau) {
    return d->normalised[tau] <= d->normalised[tau - 1] && d->normalised[tau] <= d->normalised[tau + 1];
}

/* The lag of the deepest local minimum of d' within [lo, hi], or 0. */
static size_t dipIn(const Detector *d, size_t lo, size_t hi) {
    if (lo < d->lagMin) lo = d->lagMin;
    if (hi > d->lagMax) hi = d->lagMax;
    size_t best = 0;
    for (size_t tau = lo; tau <= hi; ++tau)
        if (isDip(d, tau) && (best == 0 || d->normalised[tau] < d->normalised[best])) best = tau;
    return best;
}

/* The first local minimum of d' below `threshold`, followed down to its
 * bottom, or 0. */
static size_t firstDipBelow(const Detector *d, double threshold) {
    for (size_t tau = d->lagMin; tau <= d->lagMax; ++tau) {
        if (d->normalised[tau] < threshold) {
            while (tau < d->lagMax && d->normalised[tau + 1] < d->normalised[tau]) ++tau;
            return tau;
        }
    }
    return 0;
}

/* The cosine A - B cos(w (tau - P)) through d at lag - 1, lag and lag + 1,
 * w = 2 pi / P: its period P, the dip's lag between samples, which is
 * exact for a sinusoid and tends to the parabola's as the period grows,
 * and its minimum A - B.  The raw difference may bottom out a sample
 * beside d'. */
static void fitCosine(const Detector *d, size_t lag, double *period, double *minimum) {
    if (lag > d->lagMin && d->difference[lag - 1] < d->difference[lag])
        --lag;
    else if (lag < d->lagMax && d->difference[lag + 1] < d->difference[lag])
        ++lag;
    const double a = d->difference[lag - 1], b = d->difference[lag], c = d->difference[lag + 1];
    /* Three samples give the offset u = tau - P through
     * tan(w u) = (c - a)(1 - cos w) / ((a + c - 2b) sin w).  P appears on
     * both sides: three rounds settle it. */
    *period = (double)lag;
    *minimum = b;
    double offset = 0.0, w = 2.0 * ENGINE_PI / (double)lag;
    for (int round = 0; round < 3; ++round) {
        w = 2.0 * ENGINE_PI / *period;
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

/* The lag of the deepest dip within PART_LOW to PART_HIGH of `lag` / `k`,
 * or 0. */
static size_t partDip(const Detector *d, size_t lag, size_t k) {
    return dipIn(d, (size_t)(PART_LOW * (double)lag / (double)k), (size_t)(PART_HIGH * (double)lag / (double)k) + 1);
}

/* The least value of d between samples near `lag`: at a short period the
 * samples miss the true minimum, and comparing raw samples of d across
 * lags would favour the lag that happens to fall nearer its own minimum. */
static double depthAt(const Detector *d, size_t lag) {
    double period, minimum;
    fitCosine(d, lag, &period, &minimum);
    return minimum;
}

/* The lag itself, or a half, a third or a quarter of it where the signal
 * repeats nearly as well (an attack or a looped sample can lock a note
 * onto a multiple of its period), or, early in a note (`young`), where it
 * repeats as cleanly as rounding allows (a flute's note over a faint tone
 * an octave below).  Highest first. */
static size_t highestPart(const Detector *d, size_t lag, int young) {
    const double depth = depthAt(d, lag);
    for (size_t k = 4; k >= 2; --k) {
        const size_t part = partDip(d, lag, k);
        if (part != 0 && d->normalised[part] < HOLD_THRESHOLD &&
            (depthAt(d, part) <= HALF_RATIO * depth || (young && d->normalised[part] < CLEAN_PERIOD)))
            return part;
    }
    return lag;
}

/* The period of a pitch new to the tracker: YIN's first dip below the
 * threshold, or a weak reading (`weak` set), doubled while the doubled
 * lag repeats far better. */
static size_t newLag(const Detector *d, int *weak) {
    size_t lag = firstDipBelow(d, NEW_THRESHOLD);
    *weak = lag == 0;
    if (lag == 0) {
        lag = dipIn(d, (size_t)(d->rate / WEAK_HZ), d->lagMax);
        if (lag == 0 || !(d->normalised[lag] < HOLD_THRESHOLD)) return 0;
    }
    const size_t deeper = dipIn(d, lag + 1, (size_t)(NEAR_LOWER * (double)lag));
    if (deeper != 0 && d->normalised[deeper] < DEEPER_RATIO * d->normalised[lag]) lag = deeper;
    while (2 * lag <= d->lagMax) {
        const size_t twice =
            dipIn(d, (size_t)(2.0 * PART_LOW * (double)lag), (size_t)(2.0 * PART_HIGH * (double)lag) + 1);
        const double depth = depthAt(d, lag);
        if (twice == 0 || !(depth * d->normalised[lag] > CLEAN_PERIOD * d->difference[lag]) ||
            !(depthAt(d, twice) < SUBHARMONIC_RATIO * depth))
            break;
        lag = twice;
    }
    return highestPart(d, lag, 0);
}

/* The held note's lag in this analysis, if its dip is still there. */
static size_t followedLag(const Detector *d, const DetectorHeld *held) {
    const double period = held->period / (double)d->step * (double)d->up;
    const size_t lag = dipIn(d, (size_t)floor(period / d->followSpread), (size_t)ceil(period * d->followSpread));
    if (lag == 0 || !(d->normalised[lag] < HOLD_THRESHOLD)) return 0;
    return highestPart(d, lag, held->young);
}

DetectorPeriod detectorPeriod(const Detector *d, const DetectorHeld *held, int lookForNew) {
    const size_t followed = held != NULL ? followedLag(d, held) : 0;
    int weak = 0;
    const size_t fresh = lookForNew ? newLag(d, &weak) : 0;
    size_t lag = followed;
    if (fresh != 0 && (followed == 0 || d->normalised[fresh] < OVERTAKE_RATIO * d->normalised[followed])) lag = fresh;
    DetectorPeriod out = DETECTOR_NO_PERIOD;
    out.fresh = fresh != 0;
    out.weak = lag != 0 && lag == fresh && weak;
    if (lag != 0) {
        double minimum;
        fitCosine(d, lag, &out.period, &minimum);
        out.period *= (double)d->step / (double)d->up;
        out.clarity = d->normalised[lag];
        for (size_t k = 2; k <= 4; ++k) {
            const size_t part = partDip(d, lag, k);
            if (part != 0 && d->normalised[part] < HOLD_THRESHOLD) {
                out.partRepeats = 1;
                if (k == 2) out.halfRepeats = 1;
            }
        }
    }
    return out;
}
