/* SPDX-License-Identifier: MIT */
#include "partial.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine_math.h"
#include "engine_memory.h"

/* Notes up to G#2 and a little over are refined (a piano's inharmonic
 * strings pull their period sharp there); above, the period is the
 * string's within a cent or two, and mains hum's harmonics would lie in
 * the short window's main lobe. */
#define REFINED_HZ 108.0
/* The history is kept at a rate of at least STORED_HZ (every stride-th
 * sample of the band-limited signal, which holds nothing that aliases
 * onto a low fundamental), HISTORY_SECONDS of it. */
#define STORED_HZ 11025.0
#define HISTORY_SECONDS 0.6
/* The held history read spans FIT_PERIODS periods at most (0.58 s at A0,
 * 0.15 s at G#2: the partial of a sampled string drifts, and the reading
 * follows it) and at least WINDOW_PERIODS + SHORT_PERIODS.  Each of its
 * WINDOWS DFTs spans WINDOW_PERIODS periods under a four-term
 * Blackman-Harris window: the second partial and the negative frequency
 * lie outside its main lobe, under sidelobes 92 dB down. */
#define FIT_PERIODS 16.0
#define WINDOW_PERIODS 5.0
#define SHORT_PERIODS 2.0
#define WINDOWS 8
/* A fundamental too weak to read is found from partials 2 to
 * UPPER_PARTIALS, with B from 0 to MAX_INHARMONICITY (a piano's low
 * strings have 0.0002 to 0.002): the nearest, whose stretch extrapolates
 * to the fundamental the least far. */
#define UPPER_PARTIALS 4
#define MAX_INHARMONICITY 0.01
/* A reading every REFINE_EVERY analyses, kept in between. */
#define REFINE_EVERY 4
/* The partial is the string's only where it holds at least MIN_SHARE of
 * the windows' energy (-25 dB), where the phases lie on their line within
 * MAX_RESIDUAL radians (RMS, weighted by power: no beating neighbour, no
 * noise) and where it lies within AGREE_CENTS of the period.  A held
 * reading that moves more than JUMP_CENTS is another note. */
#define MIN_SHARE 0.003
#define MAX_RESIDUAL 0.1
#define AGREE_CENTS 40.0
#define JUMP_CENTS 50.0
/* Nor where the partial has fallen under FADED of its strongest in the
 * history (10 dB): in a release the room's hum or the next partial takes
 * over the window, which then reads nothing. */
#define FADED 0.1
/* Harmonics are read up to this share of the history's rate, under its
 * Nyquist frequency with the band's low-pass falling off (4.4 kHz at
 * 11025 Hz). */
#define HARMONIC_BAND 0.4

struct Partial {
    double rate; /* of the history */
    size_t stride, phase;
    float *history;
    size_t size;
    /* The window and the window times e^{-i omega k} of the latest
     * reading, `size` each. */
    double *taper, *taperRe, *taperIm;
    double taperSum, taperSumRe, taperSumIm;
    uint64_t stored;   /* samples ever stored */
    uint64_t runStart; /* where the held note's run began */
    int running;
    unsigned long note;
    double runHz;  /* the reading the run began at */
    double shown;  /* the latest partial read, 0 for none */
    int sinceRead; /* analyses since it */
    int missed;    /* the latest reading found none */
};

Partial *partialCreate(double rate) {
    Partial *p = engineCalloc(1, sizeof *p);
    if (p == NULL) return NULL;
    p->stride = rate >= 2.0 * STORED_HZ ? (size_t)(rate / STORED_HZ) : 1;
    p->rate = rate / (double)p->stride;
    p->size = (size_t)ceil(HISTORY_SECONDS * p->rate);
    p->history = engineCalloc(p->size, sizeof *p->history);
    p->taper = engineCalloc(p->size, sizeof *p->taper);
    p->taperRe = engineCalloc(p->size, sizeof *p->taperRe);
    p->taperIm = engineCalloc(p->size, sizeof *p->taperIm);
    if (p->history == NULL || p->taper == NULL || p->taperRe == NULL || p->taperIm == NULL) {
        partialDestroy(p);
        return NULL;
    }
    partialReset(p);
    return p;
}

void partialDestroy(Partial *p) {
    if (p == NULL) return;
    free(p->history);
    free(p->taper);
    free(p->taperRe);
    free(p->taperIm);
    free(p);
}

void partialReset(Partial *p) {
    p->phase = 0;
    p->stored = p->runStart = 0;
    p->running = 0;
    p->note = 0;
    p->runHz = p->shown = 0.0;
    p->sinceRead = p->missed = 0;
}

void partialFeed(Partial *p, const float *ring, size_t size, size_t end, size_t count) {
    const size_t from = (end + size - count % size) % size;
    size_t to = (size_t)(p->stored % p->size);
    for (size_t i = (p->stride - p->phase) % p->stride; i < count; i += p->stride) {
        size_t at = from + i;
        if (at >= size) at -= size;
        p->history[to] = ring[at];
        if (++to == p->size) to = 0;
        ++p->stored;
    }
    p->phase = (p->phase + count) % p->stride;
}

/* The four-term Blackman-Harris window of `length` and it times
 * e^{-i omega k}, for every DFT of a reading. */
static void taperFor(Partial *p, size_t length, double omega) {
    const double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    const double step = 2.0 * ENGINE_PI / (double)length, cs = cos(step), ss = sin(step);
    const double co = cos(omega), so = sin(omega);
    double wc = 1.0, ws = 0.0; /* the window's angle */
    double er = 1.0, ei = 0.0; /* e^{-i omega k} */
    p->taperSum = p->taperSumRe = p->taperSumIm = 0.0;
    for (size_t k = 0; k < length; ++k) {
        const double c2 = 2.0 * wc * wc - 1.0, c3 = wc * (2.0 * c2 - 1.0);
        const double w = a0 - a1 * wc + a2 * c2 - a3 * c3;
        p->taper[k] = w;
        p->taperRe[k] = w * er;
        p->taperIm[k] = w * ei;
        p->taperSum += w;
        p->taperSumRe += w * er;
        p->taperSumIm += w * ei;
        const double nwc = wc * cs - ws * ss;
        ws = ws * cs + wc * ss;
        wc = nwc;
        const double ner = er * co + ei * so;
        ei = ei * co - er * so;
        er = ner;
    }
}

/* The windowed DFT (taperFor's) of `length` samples from `start` (a count
 * of stored samples), the window's mean taken out, and the share of the
 * window's energy at its frequency. */
typedef struct {
    double re, im, share;
} Bin;

static Bin binOf(const Partial *p, uint64_t start, size_t length) {
    double swx = 0.0, swxx = 0.0, xr = 0.0, xi = 0.0;
    size_t at = (size_t)(start % p->size);
    for (size_t k = 0; k < length; ++k) {
        const double x = p->history[at], wx = p->taper[k] * x;
        swx += wx;
        swxx += wx * x;
        xr += p->taperRe[k] * x;
        xi += p->taperIm[k] * x;
        if (++at == p->size) at = 0;
    }
    const double sw = p->taperSum, mean = swx / sw;
    Bin b;
    b.re = xr - mean * p->taperSumRe;
    b.im = xi - mean * p->taperSumIm;
    const double power = swxx / sw - mean * mean;
    b.share = power > 0.0 ? 2.0 * (b.re * b.re + b.im * b.im) / (sw * sw) / power : 0.0;
    return b;
}

static double centsOf(double a, double b) { return 1200.0 * log2(a / b); }

/* The partial near `hz` over the latest `kept` samples, or 0: the phases
 * of WINDOWS DFTs of `length` spread evenly over them, unwrapped from one
 * to the next by the advance `hz` gives, and fitted by a line weighted by
 * each window's power, so that the beats of a string's unisons and a weak
 * window's noise average out. */
static double partialNear(Partial *p, double hz, size_t length, uint64_t kept, double *share) {
    const double omega = 2.0 * ENGINE_PI * hz / p->rate, spacing = (double)(kept - length) / (WINDOWS - 1);
    const uint64_t oldest = p->stored - kept;
    taperFor(p, length, omega);
    double loudest = 0.0, newest = 0.0;
    double phase = 0.0, last = 0.0, sw = 0.0, st = 0.0, sp = 0.0, stt = 0.0, stp = 0.0, spp = 0.0;
    *share = 0.0;
    for (int j = 0; j < WINDOWS; ++j) {
        const double at = floor(spacing * j + 0.5);
        const Bin b = binOf(p, oldest + (uint64_t)at, length);
        /* The phase against the DFT's own frequency, `at` samples on. */
        const double turned = atan2(b.im, b.re) - fmod(omega * at, 2.0 * ENGINE_PI);
        if (j > 0) {
            double step = turned - last;
            step -= 2.0 * ENGINE_PI * floor(step / (2.0 * ENGINE_PI) + 0.5);
            phase += step;
        }
        last = turned;
        const double w = b.re * b.re + b.im * b.im;
        if (w > loudest) loudest = w;
        newest = w;
        sw += w;
        st += w * at;
        sp += w * phase;
        stt += w * at * at;
        stp += w * at * phase;
        spp += w * phase * phase;
        *share += b.share / WINDOWS;
    }
    const double var = stt * sw - st * st;
    if (*share < MIN_SHARE || !(var > 0.0) || newest < FADED * loudest) return 0.0;
    const double slope = (stp * sw - st * sp) / var, offset = (sp - slope * st) / sw;
    /* The weighted mean square of the fit's residual, in radians. */
    const double residual = (spp - 2.0 * offset * sp - 2.0 * slope * stp + offset * offset * sw +
                             2.0 * offset * slope * st + slope * slope * stt) /
                            sw;
    if (residual > MAX_RESIDUAL * MAX_RESIDUAL) return 0.0;
    return hz + slope * p->rate / (2.0 * ENGINE_PI);
}

/* The fundamental partial of the note read as `hz`, or 0: read itself,
 * or where it is too weak, from the next partials, f_n = n f0 sqrt(1 + B
 * n^2): (f_n / n)^2 lies on a line in n^2 whose value at n = 1 is the
 * fundamental's square. */
static double readPartial(Partial *p, double hz) {
    const double period = p->rate / hz;
    const size_t length = (size_t)ceil(WINDOW_PERIODS * period);
    uint64_t span = (uint64_t)(FIT_PERIODS * period);
    if (span > p->size) span = p->size;
    const uint64_t held = p->stored - p->runStart, kept = held < span ? held : span;
    if (kept < length + (uint64_t)ceil(SHORT_PERIODS * period)) return 0.0;
    double share = 0.0;
    const double first = partialNear(p, hz, length, kept, &share);
    /* A fundamental strong enough but not on its line, or faded, is no
     * string's, and its partials will not do better. */
    if (first > 0.0 || share >= MIN_SHARE) return first;
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int k = 2; k <= UPPER_PARTIALS; ++k) {
        const double f = partialNear(p, k * hz, length, kept, &share);
        if (!(f > 0.0)) continue;
        const double x = (double)(k * k), y = (f / k) * (f / k);
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    if (n < 2.0) return 0.0;
    const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx), a = (sy - b * sx) / n;
    if (!(a > 0.0 && b >= 0.0 && b <= MAX_INHARMONICITY * a)) return 0.0;
    return sqrt(a + b);
}

double partialFollow(Partial *p, double hz, unsigned long note) {
    if (!(hz > 0.0 && hz <= REFINED_HZ)) {
        p->running = 0;
        return hz;
    }
    if (!p->running || note != p->note || fabs(centsOf(hz, p->runHz)) > JUMP_CENTS) {
        p->running = 1;
        p->runStart = p->stored;
        p->note = note;
        p->runHz = hz;
        p->shown = 0.0;
        p->sinceRead = REFINE_EVERY;
        p->missed = 0;
    }
    if (++p->sinceRead >= REFINE_EVERY) {
        p->sinceRead = 0;
        const double read = readPartial(p, hz);
        /* One reading missed keeps the last; two, and the period shows. */
        if (read > 0.0 || p->missed) p->shown = read;
        p->missed = !(read > 0.0);
    }
    return p->shown > 0.0 && fabs(centsOf(p->shown, hz)) <= AGREE_CENTS ? p->shown : hz;
}

double partialSteady(Partial *p, double hz, double base, double seconds) {
    const double period = p->rate / base;
    const size_t length = (size_t)ceil(WINDOW_PERIODS * period);
    uint64_t kept = (uint64_t)(seconds * p->rate);
    if (kept > p->size) kept = p->size;
    if (kept > p->stored) kept = p->stored;
    if (kept < length + (uint64_t)ceil(SHORT_PERIODS * period)) return 0.0;
    double share = 0.0;
    return partialNear(p, hz, length, kept, &share);
}

int partialHarmonics(const Partial *p, double hz, double periods, int count, double *power) {
    for (int k = 0; k < count; ++k) power[k] = 0.0;
    uint64_t length = (uint64_t)ceil(periods * p->rate / hz);
    if (length > p->size) length = p->size;
    if (length > p->stored) length = p->stored;
    int readable = 0;
    while (readable < count && (readable + 1) * hz < HARMONIC_BAND * p->rate) ++readable;
    if (length < 4 || readable == 0) return readable;
    /* One pass over the samples: the window and each harmonic's phasor
     * turn by recurrence, and the window's own transform at each
     * frequency takes the mean out afterwards. */
    enum { MOST = 16 };
    if (readable > MOST) readable = MOST;
    double cs[MOST], sn[MOST], er[MOST], ei[MOST], xr[MOST], xi[MOST], wr[MOST], wi[MOST];
    for (int k = 0; k < readable; ++k) {
        const double omega = 2.0 * ENGINE_PI * (k + 1) * hz / p->rate;
        cs[k] = cos(omega);
        sn[k] = sin(omega);
        er[k] = 1.0;
        ei[k] = xr[k] = xi[k] = wr[k] = wi[k] = 0.0;
    }
    const double step = 2.0 * ENGINE_PI / (double)length, wcs = cos(step), wsn = sin(step);
    double wc = 1.0, ws = 0.0, sw = 0.0, swx = 0.0, swxx = 0.0;
    size_t at = (size_t)((p->stored - length) % p->size);
    for (uint64_t j = 0; j < length; ++j) {
        const double w = 0.5 - 0.5 * wc, x = p->history[at], wx = w * x;
        sw += w;
        swx += wx;
        swxx += wx * x;
        for (int k = 0; k < readable; ++k) {
            xr[k] += wx * er[k];
            xi[k] += wx * ei[k];
            wr[k] += w * er[k];
            wi[k] += w * ei[k];
            const double r = er[k] * cs[k] + ei[k] * sn[k];
            ei[k] = ei[k] * cs[k] - er[k] * sn[k];
            er[k] = r;
        }
        const double c = wc * wcs - ws * wsn;
        ws = ws * wcs + wc * wsn;
        wc = c;
        if (++at == p->size) at = 0;
    }
    const double mean = swx / sw, total = swxx / sw - mean * mean;
    if (!(total > 0.0)) return readable;
    for (int k = 0; k < readable; ++k) {
        const double re = xr[k] - mean * wr[k], im = xi[k] - mean * wi[k];
        power[k] = 2.0 * (re * re + im * im) / (sw * sw) / total;
    }
    return readable;
}
