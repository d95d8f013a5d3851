/* SPDX-License-Identifier: MIT */
/* Strum mode (tunepitch_strum.h): each string's fundamental read near its
 * own target from the phases of DFTs over the sound since the latest
 * onset, as the partial reader reads a low note's (partial.c). */
#include "tunepitch_strum.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "detector.h"
#include "engine_math.h"
#include "engine_memory.h"
#include "tracker.h"
#include "tunepitch_tuner.h"

/* The history is the band under STRUM_LOW_PASS of its rate, kept at a
 * rate of STRUM_STORED_HZ or more (every stride-th sample), for
 * STRUM_HISTORY_SECONDS: fundamentals up to E6 with its semitone lie
 * under the low-pass. */
#define STRUM_STORED_HZ 2756
#define STRUM_LOW_PASS 0.35
#define STRUM_HISTORY_SECONDS 1.0
/* A rise of STRUM_ONSET_DB in the level over the least of the last
 * RECENT analyses is an onset: the strings are read afresh from it.  The
 * level spans STRUM_LEVEL_PERIODS of the lowest string at least (strings
 * beating with each other swing it less), and the strings of one strum
 * come within STRUM_SPAN_SECONDS of its first.  Nothing under
 * STRUM_GATE_DB (dBFS of a string's amplitude) sounds. */
#define STRUM_ONSET_DB 9.0
#define STRUM_LEVEL_PERIODS 2.5
#define STRUM_SPAN_SECONDS 0.1
#define STRUM_GATE_DB (-80.0)
/* A reading every STRUM_READ_EVERY analyses (23 ms). */
#define STRUM_READ_EVERY 4
/* Each DFT spans STRUM_WINDOW_PERIODS of the string's target, at most
 * STRUM_WINDOW_SECONDS: under a Hann window, a partial a semitone beyond
 * the string's semitone lies outside the main lobe.  A reading needs the
 * window and STRUM_SPREAD_SECONDS more since the onset, over which the
 * STRUM_WINDOWS DFTs' phases are spread. */
#define STRUM_WINDOW_PERIODS 48
#define STRUM_WINDOW_SECONDS 0.3
#define STRUM_SPREAD_SECONDS 0.05
#define STRUM_WINDOWS 8
/* The fundamental is looked for within STRUM_SEARCH_CENTS of the target,
 * in steps of STRUM_STEP_CENTS, then its phases' line is fitted
 * STRUM_ROUNDS times, each from the last one's frequency (once from the
 * last reading, in the same strum). */
#define STRUM_SEARCH_CENTS 110.0
#define STRUM_STEP_CENTS 20.0
#define STRUM_SEARCH_STEPS 12 /* the grid: 2 x 110 / 20 + 1 */
#define STRUM_ROUNDS 3
#define STRUM_OFF_PARTIAL_SHARE 0.3
/* A string sounds where its fundamental stands within STRUM_SOUNDING_DB
 * of the loudest string's and its phases lie within STRUM_MAX_RESIDUAL
 * radians (RMS) of their line.  A reading within STRUM_OVERLAP_CENTS of a
 * lower sounding string's partial 2 to STRUM_OVERLAP_PARTIALS (E2's 3rd
 * lies 2 cents from B3) and under STRUM_OVERLAP_SHARE of that string's
 * fundamental is that partial, not a string. */
#define STRUM_SOUNDING_DB 30.0
#define STRUM_MAX_RESIDUAL 0.2
#define STRUM_OVERLAP_CENTS 20.0
#define STRUM_OVERLAP_PARTIALS 6
#define STRUM_OVERLAP_SHARE 0.5
/* Up to STRUM_INTERFERERS lower strings' partials in a string's main
 * lobe, at least STRUM_APART bins from its reading, are solved for with
 * it; nearer, the two cannot be told apart within the window, and bend
 * the reading by less than their distance. */
#define STRUM_INTERFERERS 2
#define STRUM_APART 0.5
/* The most hops a level spans. */
#define STRUM_LEVEL_HOPS 64

typedef struct {
    size_t window; /* samples of one DFT */
    int locked;    /* read since the onset: the next reading starts from it */
    double hz, amplitude, residual;
} StringState;

struct TunepitchStrum {
    double rate, storedRate, a4;
    size_t stride, phase, hop, sinceHop;
    int mode;
    TunepitchTuning tuning;
    int order[TUNEPITCH_TUNING_MAX_STRINGS]; /* strings by target, lowest first */
    Biquad lowPass[LOW_PASS_SECTIONS];
    float *history;
    double *taper; /* the Hann window of the longest DFT, and */
    size_t size;   /* the history's length */
    uint64_t stored, onsetAt, consumed;
    int onsets; /* an onset has been heard since creation or reset */
    double hopEnergy;
    double hopEnergies[STRUM_LEVEL_HOPS]; /* the latest hops', the newest at hopsAt - 1 */
    int hopsAt, levelHops;
    double levels[RECENT];
    int levelsAt, sinceRead, decided;
    size_t decideAfter; /* stored samples after an onset by which every string can be read */
    StringState strings[TUNEPITCH_TUNING_MAX_STRINGS];
    TunepitchStrumDisplay display;
};

static double centsOf(double a, double b) { return 1200.0 * log2(a / b); }

static void setTargets(TunepitchStrum *s) {
    for (int k = 0; k < s->tuning.count; ++k) {
        TunepitchStrumString *out = &s->display.strings[k];
        out->string = s->tuning.count - k;
        out->note = s->tuning.notes[k];
        out->targetHz = tunepitchTemperamentHz(NULL, s->a4, out->note);
    }
}

static void forgetStrings(TunepitchStrum *s) {
    for (int k = 0; k < s->tuning.count; ++k) {
        s->strings[k].locked = 0;
        TunepitchStrumString *out = &s->display.strings[k];
        out->sounding = 0;
        out->hz = out->cents = 0.0;
        out->level = SILENCE_DB;
    }
    s->display.sounding = 0;
}

void tunepitchStrumReset(TunepitchStrum *s) {
    memset(s->history, 0, s->size * sizeof *s->history);
    for (int i = 0; i < LOW_PASS_SECTIONS; ++i) s->lowPass[i].z1 = s->lowPass[i].z2 = 0.0;
    s->phase = s->sinceHop = 0;
    s->stored = s->onsetAt = s->consumed = 0;
    s->onsets = s->decided = 0;
    s->hopEnergy = 0.0;
    memset(s->hopEnergies, 0, sizeof s->hopEnergies);
    s->hopsAt = 0;
    for (int i = 0; i < RECENT; ++i) s->levels[i] = SILENCE_DB;
    s->levelsAt = s->sinceRead = 0;
    const int count = s->display.count;
    memset(&s->display, 0, sizeof s->display);
    s->display.count = count;
    setTargets(s);
    forgetStrings(s);
}

TunepitchStrum *tunepitchStrumCreate(double sampleRate, const TunepitchTuning *tuning) {
    if (!(sampleRate >= TUNEPITCH_TUNER_MIN_RATE && sampleRate <= TUNEPITCH_TUNER_MAX_RATE) || tuning == NULL ||
        tuning->count < 1 || tuning->count > TUNEPITCH_TUNING_MAX_STRINGS)
        return NULL;
    for (int k = 0; k < tuning->count; ++k)
        if (tuning->notes[k] < TUNEPITCH_STRUM_LOWEST_NOTE || tuning->notes[k] > TUNEPITCH_STRUM_HIGHEST_NOTE)
            return NULL;
    TunepitchStrum *s = engineCalloc(1, sizeof *s);
    if (s == NULL) return NULL;
    s->rate = sampleRate;
    s->a4 = 440.0;
    s->mode = TUNEPITCH_STRUM_AUTO;
    s->tuning = *tuning;
    s->display.count = tuning->count;
    s->hop = detectorHopFor(sampleRate);
    s->stride = sampleRate >= 2.0 * STRUM_STORED_HZ ? (size_t)(sampleRate / STRUM_STORED_HZ) : 1;
    s->storedRate = sampleRate / (double)s->stride;
    for (int i = 0; i < LOW_PASS_SECTIONS; ++i) {
        const double q = 1.0 / (2.0 * cos(ENGINE_PI * (2 * i + 1) / (4.0 * LOW_PASS_SECTIONS)));
        s->lowPass[i] = biquadOf(sampleRate, STRUM_LOW_PASS * s->storedRate, q);
    }
    s->size = (size_t)ceil(STRUM_HISTORY_SECONDS * s->storedRate);
    size_t longest = 0;
    for (int k = 0; k < tuning->count; ++k) {
        const double hz = tunepitchTemperamentHz(NULL, 440.0, tuning->notes[k]);
        double seconds = STRUM_WINDOW_PERIODS / hz;
        if (seconds > STRUM_WINDOW_SECONDS) seconds = STRUM_WINDOW_SECONDS;
        s->strings[k].window = (size_t)ceil(seconds * s->storedRate);
        if (s->strings[k].window > longest) longest = s->strings[k].window;
        /* By target, lowest first: a string's partials are checked
         * against the lower strings' readings. */
        int at = k;
        while (at > 0 && tuning->notes[s->order[at - 1]] > tuning->notes[k]) {
            s->order[at] = s->order[at - 1];
            --at;
        }
        s->order[at] = k;
    }
    double lowest = 0.0;
    for (int k = 0; k < tuning->count; ++k) {
        const double hz = tunepitchTemperamentHz(NULL, 440.0, tuning->notes[k]);
        if (lowest == 0.0 || hz < lowest) lowest = hz;
    }
    s->levelHops = (int)ceil(STRUM_LEVEL_PERIODS * sampleRate / lowest / (double)s->hop);
    if (s->levelHops < 3) s->levelHops = 3;
    if (s->levelHops > STRUM_LEVEL_HOPS) s->levelHops = STRUM_LEVEL_HOPS;
    s->decideAfter = longest + (size_t)ceil(STRUM_SPREAD_SECONDS * s->storedRate);
    s->history = engineCalloc(s->size, sizeof *s->history);
    s->taper = engineCalloc(longest, sizeof *s->taper);
    if (s->history == NULL || s->taper == NULL) {
        tunepitchStrumDestroy(s);
        return NULL;
    }
    tunepitchStrumReset(s);
    return s;
}

void tunepitchStrumDestroy(TunepitchStrum *s) {
    if (s == NULL) return;
    free(s->history);
    free(s->taper);
    free(s);
}

int tunepitchStrumSetReference(TunepitchStrum *s, double a4) {
    if (!(a4 >= TUNEPITCH_TUNER_MIN_A4 && a4 <= TUNEPITCH_TUNER_MAX_A4)) return 0;
    s->a4 = a4;
    setTargets(s);
    return 1;
}

int tunepitchStrumSetMode(TunepitchStrum *s, int mode) {
    if (mode != TUNEPITCH_STRUM_AUTO && mode != TUNEPITCH_STRUM_ONE && mode != TUNEPITCH_STRUM_ALL) return 0;
    s->mode = mode;
    s->display.showAll = mode == TUNEPITCH_STRUM_ALL || (mode == TUNEPITCH_STRUM_AUTO && s->display.strummed);
    return 1;
}

size_t tunepitchStrumHop(const TunepitchStrum *s) { return s->hop; }

const TunepitchStrumDisplay *tunepitchStrumDisplay(const TunepitchStrum *s) { return &s->display; }

/* The Hann-windowed DFT at `hz` of `length` stored samples from `start`
 * (a count of stored samples), the window's mean taken out. */
static void dftAt(const TunepitchStrum *s, uint64_t start, size_t length, double hz, double *re, double *im,
                  double *amplitude) {
    const double omega = 2.0 * ENGINE_PI * hz / s->storedRate, co = cos(omega), so = sin(omega);
    double er = 1.0, ei = 0.0, xr = 0.0, xi = 0.0, wr = 0.0, wi = 0.0, sw = 0.0, swx = 0.0;
    size_t at = (size_t)(start % s->size);
    for (size_t k = 0; k < length; ++k) {
        const double w = s->taper[k], x = s->history[at];
        sw += w;
        swx += w * x;
        xr += w * x * er;
        xi += w * x * ei;
        wr += w * er;
        wi += w * ei;
        const double r = er * co + ei * so;
        ei = ei * co - er * so;
        er = r;
        if (++at == s->size) at = 0;
    }
    const double mean = swx / sw;
    *re = xr - mean * wr;
    *im = xi - mean * wi;
    *amplitude = 2.0 * sqrt(*re * *re + *im * *im) / sw;
}

/* The Hann window of `length` into the taper. */
static void hann(TunepitchStrum *s, size_t length) {
    const double step = 2.0 * ENGINE_PI / (double)length, cs = cos(step), sn = sin(step);
    double c = 1.0, si = 0.0;
    for (size_t k = 0; k < length; ++k) {
        s->taper[k] = 0.5 - 0.5 * c;
        const double n = c * cs - si * sn;
        si = si * cs + c * sn;
        c = n;
    }
}

/* A complex number, for the small systems below. */
typedef struct {
    double re, im;
} Complex;

static Complex cMul(Complex a, Complex b) { return (Complex){a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

static Complex cDiv(Complex a, Complex b) {
    const double d = b.re * b.re + b.im * b.im;
    return (Complex){(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

/* The taper's transform at `delta` radians a sample: what a unit
 * component `delta` above a DFT's frequency adds to it. */
static Complex taperAt(const TunepitchStrum *s, size_t length, double delta) {
    const double co = cos(delta), so = sin(delta);
    double er = 1.0, ei = 0.0;
    Complex sum = {0.0, 0.0};
    for (size_t k = 0; k < length; ++k) {
        sum.re += s->taper[k] * er;
        sum.im += s->taper[k] * ei;
        const double r = er * co - ei * so;
        ei = ei * co + er * so;
        er = r;
    }
    return sum;
}

/* The frequency near `hz` whose phases, over STRUM_WINDOWS DFTs spread
 * over the latest `kept` samples, lie on a line (weighted by each
 * window's power), its residual, and the newest window's amplitude.  The
 * lower strings' partials at `others` (`count` of them) lie in the
 * window's main lobe: each window's components at `hz` and at them are
 * solved for together, so that their beating does not bend the line. */
static double fitPhases(const TunepitchStrum *s, double hz, const double *others, int count, size_t length,
                        uint64_t kept, double *residual, double *amplitude) {
    enum { MOST = STRUM_INTERFERERS + 1 };
    double freq[MOST];
    freq[0] = hz;
    for (int m = 0; m < count; ++m) freq[m + 1] = others[m];
    const int n = count + 1;
    /* M[a][b]: what component b, c e^{i omega_b k}, adds to the DFT at
     * frequency a, over c. */
    Complex M[MOST][MOST];
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) M[a][b] = taperAt(s, length, 2.0 * ENGINE_PI * (freq[b] - freq[a]) / s->storedRate);
    const double omega = 2.0 * ENGINE_PI * hz / s->storedRate, spacing = (double)(kept - length) / (STRUM_WINDOWS - 1);
    const uint64_t oldest = s->stored - kept;
    double phase = 0.0, last = 0.0, sw = 0.0, st = 0.0, sp = 0.0, stt = 0.0, stp = 0.0, spp = 0.0;
    for (int j = 0; j < STRUM_WINDOWS; ++j) {
        const double at = floor(spacing * j + 0.5);
        Complex A[MOST][MOST + 1];
        for (int a = 0; a < n; ++a) {
            double re, im, amp;
            dftAt(s, oldest + (uint64_t)at, length, freq[a], &re, &im, &amp);
            for (int b = 0; b < n; ++b) A[a][b] = M[a][b];
            A[a][n] = (Complex){re, im};
        }
        /* Gaussian elimination; the diagonal, the taper's sum, dominates. */
        for (int p = 0; p < n; ++p)
            for (int r = p + 1; r < n; ++r) {
                const Complex f = cDiv(A[r][p], A[p][p]);
                for (int c = p; c <= n; ++c) {
                    const Complex x = cMul(f, A[p][c]);
                    A[r][c].re -= x.re;
                    A[r][c].im -= x.im;
                }
            }
        Complex x[MOST];
        for (int p = n - 1; p >= 0; --p) {
            Complex v = A[p][n];
            for (int c = p + 1; c < n; ++c) {
                const Complex y = cMul(A[p][c], x[c]);
                v.re -= y.re;
                v.im -= y.im;
            }
            x[p] = cDiv(v, A[p][p]);
        }
        const double re = x[0].re, im = x[0].im;
        const double turned = atan2(im, re) - fmod(omega * at, 2.0 * ENGINE_PI);
        if (j > 0) {
            double step = turned - last;
            step -= 2.0 * ENGINE_PI * floor(step / (2.0 * ENGINE_PI) + 0.5);
            phase += step;
        }
        last = turned;
        const double w = re * re + im * im;
        sw += w;
        st += w * at;
        sp += w * phase;
        stt += w * at * at;
        stp += w * at * phase;
        spp += w * phase * phase;
        *amplitude = 2.0 * sqrt(w);
    }
    const double var = stt * sw - st * st;
    if (!(var > 0.0)) return 0.0;
    const double slope = (stp * sw - st * sp) / var, offset = (sp - slope * st) / sw;
    const double r = (spp - 2.0 * offset * sp - 2.0 * slope * stp + offset * offset * sw + 2.0 * offset * slope * st +
                      slope * slope * stt) /
                     sw;
    *residual = sqrt(r > 0.0 ? r : 0.0);
    return hz + slope * s->storedRate / (2.0 * ENGINE_PI);
}

/* The lower strings' partials (read before it: `below` of the order)
 * that lie in string `k`'s main lobe around `hz` but apart enough from
 * it to be solved for, the nearest STRUM_INTERFERERS, into `others`. */
static int partialsNear(const TunepitchStrum *s, int below, size_t length, double hz, double *others) {
    const double lobe = 2.0 * s->storedRate / (double)length, apart = STRUM_APART * s->storedRate / (double)length;
    int count = 0;
    for (int j = 0; j < below; ++j) {
        const double f = s->strings[s->order[j]].hz;
        if (!(f > 0.0)) continue;
        for (int n = 2; n <= STRUM_OVERLAP_PARTIALS; ++n) {
            const double p = n * f, d = fabs(p - hz);
            if (d >= lobe || d < apart) continue;
            int at = count < STRUM_INTERFERERS ? count++ : STRUM_INTERFERERS;
            if (at == STRUM_INTERFERERS) {
                if (d >= fabs(others[STRUM_INTERFERERS - 1] - hz)) continue;
                at = STRUM_INTERFERERS - 1;
            }
            while (at > 0 && fabs(others[at - 1] - hz) > d) {
                others[at] = others[at - 1];
                --at;
            }
            others[at] = p;
        }
    }
    return count;
}

/* String `order[i]` read over the latest `kept` samples. */
static void readString(TunepitchStrum *s, int i, uint64_t kept) {
    const int k = s->order[i];
    StringState *st = &s->strings[k];
    const double target = s->display.strings[k].targetHz;
    const size_t length = st->window;
    hann(s, length);
    double hz = st->hz, amplitude = 0.0, residual = 1.0;
    if (!st->locked) {
        /* The strongest frequency of the newest window within the
         * string's semitone either way; but where that lies within a bin
         * of a lower string's partial, a peak of its own off the partials
         * at least STRUM_OFF_PARTIAL_SHARE as strong is the string (a
         * string 80 cents flat beside a partial on its target). */
        enum { STEPS = STRUM_SEARCH_STEPS };
        double amps[STEPS], freqs[STEPS];
        int on[STEPS], best = 0;
        const double bin = s->storedRate / (double)length;
        for (int g = 0; g < STEPS; ++g) {
            freqs[g] = target * pow(2.0, (-STRUM_SEARCH_CENTS + g * STRUM_STEP_CENTS) / 1200.0);
            double re, im;
            dftAt(s, s->stored - length, length, freqs[g], &re, &im, &amps[g]);
            on[g] = 0;
            for (int j = 0; j < i && !on[g]; ++j) {
                const double f = s->strings[s->order[j]].hz;
                for (int n = 2; f > 0.0 && n <= STRUM_OVERLAP_PARTIALS; ++n)
                    if (fabs(n * f - freqs[g]) < bin) on[g] = 1;
            }
            if (amps[g] > amps[best]) best = g;
        }
        if (on[best]) {
            int own = -1;
            for (int g = 0; g < STEPS; ++g) {
                const int peak = (g == 0 || amps[g] >= amps[g - 1]) && (g == STEPS - 1 || amps[g] >= amps[g + 1]);
                if (!on[g] && peak && (own < 0 || amps[g] > amps[own])) own = g;
            }
            if (own >= 0 && amps[own] >= STRUM_OFF_PARTIAL_SHARE * amps[best]) best = own;
        }
        hz = freqs[best];
    }
    double others[STRUM_INTERFERERS];
    /* Locked, the last reading lies near enough for one round. */
    const int rounds = st->locked ? 1 : STRUM_ROUNDS;
    for (int round = 0; round < rounds && hz > 0.0; ++round) {
        const int count = partialsNear(s, i, length, hz, others);
        hz = fitPhases(s, hz, others, count, length, kept, &residual, &amplitude);
    }
    st->hz = hz > 0.0 && fabs(centsOf(hz, target)) <= STRUM_SEARCH_CENTS ? hz : 0.0;
    st->amplitude = st->hz > 0.0 ? amplitude : 0.0;
    st->residual = residual;
    st->locked = st->hz > 0.0;
}

/* Every string read, then which sound. */
static void readStrings(TunepitchStrum *s) {
    const uint64_t since = s->stored - s->onsetAt, kept = since < s->size ? since : s->size;
    double loudest = 0.0;
    for (int i = 0; i < s->tuning.count; ++i) {
        const int k = s->order[i];
        if (kept < s->strings[k].window + (uint64_t)ceil(STRUM_SPREAD_SECONDS * s->storedRate)) {
            s->strings[k].hz = s->strings[k].amplitude = 0.0;
            continue;
        }
        readString(s, i, kept);
        if (s->strings[k].amplitude > loudest) loudest = s->strings[k].amplitude;
    }
    const double least = fmax(loudest * pow(10.0, -STRUM_SOUNDING_DB / 20.0), pow(10.0, STRUM_GATE_DB / 20.0));
    int sounding = 0, own = 0;
    for (int i = 0; i < s->tuning.count; ++i) {
        const int k = s->order[i];
        const StringState *st = &s->strings[k];
        int heard = st->hz > 0.0 && st->amplitude >= least && st->residual <= STRUM_MAX_RESIDUAL, onPartial = 0;
        for (int j = 0; heard && j < i; ++j) {
            const int r = s->order[j];
            if (!s->display.strings[r].sounding) continue;
            for (int n = 2; n <= STRUM_OVERLAP_PARTIALS; ++n)
                if (fabs(centsOf(st->hz, n * s->strings[r].hz)) <= STRUM_OVERLAP_CENTS) {
                    onPartial = 1;
                    if (st->amplitude < STRUM_OVERLAP_SHARE * s->strings[r].amplitude) heard = 0;
                }
        }
        /* A string on a lower one's partial may be that partial however
         * strong (a guitar's low E often has a 3rd partial as strong as
         * its fundamental): a strum needs two strings off each other's
         * partials. */
        own += heard && !onPartial;
        TunepitchStrumString *out = &s->display.strings[k];
        out->sounding = heard;
        out->hz = heard ? st->hz : 0.0;
        out->cents = heard ? centsOf(st->hz, out->targetHz) : 0.0;
        out->level = heard ? 20.0 * log10(st->amplitude) : SILENCE_DB;
        sounding += heard;
    }
    s->display.sounding = sounding;
    if (!s->decided && s->stored - s->onsetAt >= s->decideAfter) {
        /* Once every string could be read since the onset: a strum or a
         * string alone, until the next onset. */
        s->decided = 1;
        if (sounding > 0) {
            s->display.strummed = own >= 2;
            ++s->display.strums;
        }
    }
    s->display.showAll = s->mode == TUNEPITCH_STRUM_ALL || (s->mode == TUNEPITCH_STRUM_AUTO && s->display.strummed);
}

/* One analysis: the hop's level, an onset, and every few the strings. */
static void analyse(TunepitchStrum *s) {
    s->hopEnergies[s->hopsAt] = s->hopEnergy;
    s->hopsAt = (s->hopsAt + 1) % STRUM_LEVEL_HOPS;
    s->hopEnergy = 0.0;
    double energy = 0.0;
    for (int i = 1; i <= s->levelHops; ++i)
        energy += s->hopEnergies[(s->hopsAt + STRUM_LEVEL_HOPS - i) % STRUM_LEVEL_HOPS];
    const double level = dbOf(energy / (double)(s->hop * (size_t)s->levelHops));
    double least = level;
    for (int i = 0; i < RECENT; ++i)
        if (s->levels[i] < least) least = s->levels[i];
    s->levels[s->levelsAt] = level;
    s->levelsAt = (s->levelsAt + 1) % RECENT;
    const int inStrum = s->onsets && (double)(s->stored - s->onsetAt) < STRUM_SPAN_SECONDS * s->storedRate;
    if (level >= least + STRUM_ONSET_DB && level > STRUM_GATE_DB && !inStrum) {
        s->onsetAt = s->stored;
        s->onsets = 1;
        s->display.onset = (double)s->consumed / s->rate;
        s->decided = 0;
        s->sinceRead = STRUM_READ_EVERY - 1;
        forgetStrings(s);
    }
    s->display.time = (double)s->consumed / s->rate;
    if (s->onsets && ++s->sinceRead >= STRUM_READ_EVERY) {
        s->sinceRead = 0;
        readStrings(s);
    }
}

unsigned tunepitchStrumProcess(TunepitchStrum *s, const float *samples, size_t count) {
    unsigned analyses = 0;
    for (size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        double x = isfinite(v) ? v : 0.0;
        for (int k = 0; k < LOW_PASS_SECTIONS; ++k) x = biquadRun(&s->lowPass[k], x);
        s->hopEnergy += x * x;
        if (s->phase == 0) {
            s->history[s->stored % s->size] = (float)x;
            ++s->stored;
        }
        if (++s->phase == s->stride) s->phase = 0;
        ++s->consumed;
        if (++s->sinceHop == s->hop) {
            s->sinceHop = 0;
            for (int k = 0; k < LOW_PASS_SECTIONS; ++k) {
                if (fabs(s->lowPass[k].z1) < 1e-30) s->lowPass[k].z1 = 0.0;
                if (fabs(s->lowPass[k].z2) < 1e-30) s->lowPass[k].z2 = 0.0;
            }
            analyse(s);
            ++analyses;
        }
    }
    return analyses;
}
