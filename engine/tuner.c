/* SPDX-License-Identifier: MIT */
/* The tuner's public calls, the band it analyses, and the tracker's one
 * transition function; the rules it applies are in level.c, hum.c,
 * candidate.c and note.c (tracker.h). */
#include "tunepitch_tuner.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine_memory.h"
#include "tracker.h"

/* The analysed band: an 8th-order low-pass at 4.6 kHz takes out what
 * lies above C8 (4186 Hz: 0.9 dB down there, 7 dB at 5 kHz, 40 dB at
 * 8 kHz), so that dither, ultrasonic tones and the upper harmonics of the
 * top notes are no pitch.  DC and offsets are taken out of each analysis
 * and each level by their mean (a high-pass would ring for 0.1 s after a
 * low note's onset and bend its reading).  Samples beyond +-CLIP are
 * clipped: a burst of huge values would ring in the filter. */
#define LOW_PASS_HZ 4600.0
#define CLIP 4.0

/* The ring's sum, for each analysis's mean, is kept as samples arrive,
 * in whole units of 2^-36 (each sample truncated by at most 1.5e-11):
 * added as integers, it stays exact however long the tuner runs, and
 * the mean costs nothing per analysis.  A ring of 21512 samples of 2^12
 * each, far beyond what the clipped filters give, still fits. */
#define RING_UNITS 0x1p36

/* Below 11 kHz the low-pass moves under the Nyquist frequency, to this
 * share of the rate: the highest tone named there, as the detector
 * interpolates the band (detector.c). */
#define LOW_PASS_RATE_SHARE 0.42

/* The bilinear transform of a second-order low-pass section of quality
 * `q` at `hz`. */
Biquad biquadOf(double rate, double hz, double q) {
    const double k = tan(ENGINE_PI * hz / rate), norm = 1.0 / (1.0 + k / q + k * k);
    Biquad f = {0};
    f.b0 = k * k * norm;
    f.b1 = 2.0 * f.b0;
    f.b2 = f.b0;
    f.a1 = 2.0 * (k * k - 1.0) * norm;
    f.a2 = (1.0 - k / q + k * k) * norm;
    return f;
}

Biquad biquadNotch(double rate, double hz, double q) {
    const double w = 2.0 * ENGINE_PI * hz / rate, alpha = sin(w) / (2.0 * q), norm = 1.0 / (1.0 + alpha);
    Biquad f = {0};
    f.b0 = f.b2 = norm;
    f.b1 = f.a1 = -2.0 * cos(w) * norm;
    f.a2 = (1.0 - alpha) * norm;
    return f;
}

double biquadRun(Biquad *f, double x) {
    const double y = f->b0 * x + f->z1;
    f->z1 = f->b1 * x - f->a1 * y + f->z2;
    f->z2 = f->b2 * x - f->a2 * y;
    return y;
}

static void resetState(TunepitchTuner *t) {
    memset(t->ring, 0, t->span * sizeof *t->ring);
    t->ringSum = 0;
    for (int i = 0; i < LOW_PASS_SECTIONS; ++i) t->lowPass[i].z1 = t->lowPass[i].z2 = 0.0;
    memset(t->hops, 0, sizeof t->hops);
    memset(t->sums, 0, sizeof t->sums);
    t->ringAt = t->sinceAnalysis = 0;
    t->consumed = 0;
    t->floorDb = SILENCE_DB;
    t->state = TRACKER_QUIET;
    t->name[0] = t->candidate[0] = '\0';
    t->period = 0.0;
    t->missing = t->agreeing = t->candidateWeak = t->weakGap = 0;
    t->historyCount = t->historyAt = 0;
    for (int i = 0; i < RECENT; ++i) t->levels[i] = t->strikes[i] = SILENCE_DB;
    t->levelsAt = t->sinceStrike = t->reattackWait = t->reattackReads = 0;
    t->peakDb = t->troughDb = t->soundPeakDb = SILENCE_DB;
    t->lastPeriod = t->struckHz = 0.0;
    t->sinceRise = t->sinceNoise = t->sincePitch = t->sinceOnset = COUNT_LIMIT;
    t->humRun = 0;
    t->silentRun = 0;
    t->notched = t->humLeft = t->sinceHumLeft = 0;
    for (int k = 0; k < 3; ++k) t->humHz[k] = 0.0;
    t->humDb = SILENCE_DB;
    t->humHop[0] = t->humHop[1] = t->humOut = 0.0;
    t->notes = 0;
    partialReset(t->partial);
    memset(&t->display, 0, sizeof t->display);
    t->display.midiNote = t->display.degree = -1;
    t->display.level = SILENCE_DB;
    t->inTuneRun = 0;
}

TunepitchTuner *tunepitchTunerCreate(double sampleRate, const TunepitchNaming *naming) {
    if (!(sampleRate >= TUNEPITCH_TUNER_MIN_RATE && sampleRate <= TUNEPITCH_TUNER_MAX_RATE)) return NULL;
    if (naming == NULL || naming->approxFreqToPitchFreq == NULL || naming->approxFreqToPitchString == NULL) return NULL;
    TunepitchTuner *t = engineCalloc(1, sizeof *t);
    if (t == NULL) return NULL;
    t->naming = *naming;
    t->a4 = 440.0;
    t->transposeRatio = 1.0;
    t->inTuneCents = TUNEPITCH_TUNER_IN_TUNE_CENTS;
    candidateLimits(t);
    t->rate = sampleRate;
    t->detector = detectorCreate(sampleRate);
    if (t->detector == NULL) {
        free(t);
        return NULL;
    }
    t->hop = detectorHop(t->detector);
    t->window = detectorWindow(t->detector);
    t->span = detectorSpan(t->detector);
    const double cutoff =
        LOW_PASS_HZ < LOW_PASS_RATE_SHARE * sampleRate ? LOW_PASS_HZ : LOW_PASS_RATE_SHARE * sampleRate;
    for (int i = 0; i < LOW_PASS_SECTIONS; ++i) {
        const double q = 1.0 / (2.0 * cos(ENGINE_PI * (2 * i + 1) / (4.0 * LOW_PASS_SECTIONS)));
        t->lowPass[i] = biquadOf(sampleRate, cutoff, q);
    }
    t->ring = engineCalloc(t->span, sizeof *t->ring);
    t->frame = engineCalloc(t->span, sizeof *t->frame);
    t->partial = partialCreate(sampleRate);
    if (t->ring == NULL || t->frame == NULL || t->partial == NULL) {
        tunepitchTunerDestroy(t);
        return NULL;
    }
    resetState(t);
    return t;
}

void tunepitchTunerDestroy(TunepitchTuner *t) {
    if (t == NULL) return;
    detectorDestroy(t->detector);
    partialDestroy(t->partial);
    free(t->ring);
    free(t->frame);
    free(t);
}

void tunepitchTunerReset(TunepitchTuner *t) { resetState(t); }

int tunepitchTunerSetReference(TunepitchTuner *t, double a4) {
    if (!(a4 >= TUNEPITCH_TUNER_MIN_A4 && a4 <= TUNEPITCH_TUNER_MAX_A4)) return 0;
    t->a4 = a4;
    return 1;
}

int tunepitchTunerSetTranspose(TunepitchTuner *t, int semitones) {
    if (semitones < TUNEPITCH_TUNER_MIN_TRANSPOSE || semitones > TUNEPITCH_TUNER_MAX_TRANSPOSE) return 0;
    t->transpose = semitones;
    t->transposeRatio = pow(2.0, semitones / 12.0);
    return 1;
}

void tunepitchTunerSetFlats(TunepitchTuner *t, int flats) { t->flats = flats != 0; }

size_t tunepitchTunerHop(const TunepitchTuner *t) { return t->hop; }

const TunepitchDisplay *tunepitchTunerDisplay(const TunepitchTuner *t) { return &t->display; }

static void flush(Biquad *f) {
    if (fabs(f->z1) < 1e-30) f->z1 = 0.0;
    if (fabs(f->z2) < 1e-30) f->z2 = 0.0;
}

/* The current hop's sums join the window's; the filters' states, once
 * they have decayed under any sound, go to zero rather than through
 * subnormal numbers, which are slow. */
static void shiftHops(TunepitchTuner *t) {
    memmove(t->hops[0], t->hops[1], sizeof t->hops[0] * 2);
    memcpy(t->hops[2], t->sums, sizeof t->sums);
    memset(t->sums, 0, sizeof t->sums);
    for (int k = 0; k < LOW_PASS_SECTIONS; ++k) flush(&t->lowPass[k]);
    for (int k = 0; k < 3; ++k) flush(&t->notch[k]);
}

/* The ring into the frame, oldest sample first, its mean taken out,
 * written from the ring as it lies. */
static void unrollRing(TunepitchTuner *t) {
    const size_t span = t->span, at = t->ringAt, older = span - at;
    const float *restrict ring = t->ring;
    float *restrict frame = t->frame;
    const double mean = (double)t->ringSum / (RING_UNITS * (double)span);
    for (size_t j = 0; j < older; ++j) frame[j] = (float)(ring[at + j] - mean);
    for (size_t j = 0; j < at; ++j) frame[older + j] = (float)(ring[j] - mean);
}

/* The state without a note held or with one, as the candidate stands. */
static TrackerState withCandidate(const TunepitchTuner *t, int held) {
    if (held) return t->candidate[0] != '\0' ? TRACKER_CHALLENGED : TRACKER_HELD;
    return t->candidate[0] != '\0' ? TRACKER_CANDIDATE : TRACKER_QUIET;
}

/* The tracker's one transition: what an analysis does to the held note
 * and the candidate, and the state that follows.  The rules that decide
 * are predicates of the analysis and the state (tracker.h). */
static TrackerState transition(TunepitchTuner *t, const Analysis *a) {
    switch (t->state) {
        case TRACKER_HELD:
        case TRACKER_CHALLENGED:
            if (noteReadsHeld(t, a)) {
                noteHold(t, a);
                return TRACKER_HELD;
            }
            candidateWeigh(t, a);
            if (candidateShows(t, a)) {
                noteBegin(t, a);
                return TRACKER_HELD;
            }
            if (noteMissed(t)) {
                noteEnd(t);
                return withCandidate(t, 0);
            }
            return withCandidate(t, 1);
        case TRACKER_QUIET:
        case TRACKER_CANDIDATE:
        default:
            candidateWeigh(t, a);
            if (candidateShows(t, a)) {
                noteBegin(t, a);
                return TRACKER_HELD;
            }
            return withCandidate(t, 0);
    }
}

/* One analysis: the newest window's level, its period from the detector,
 * what that means for the note, and the display. */
static void analyse(TunepitchTuner *t) {
    Analysis a;
    unrollRing(t);
    partialFeed(t->partial, t->ring, t->span, t->ringAt, t->hop);
    levelMeasure(t, &a);
    noteFollowStrike(t);
    levelFindPeriod(t, &a);
    humLearn(t, &a);
    levelFollowFloor(t, &a);
    noteNamePeriod(t, &a);
    t->state = transition(t, &a);
    noteTick(t);
    noteShow(t, a.level);
}

/* `count` samples, none past the next analysis, through the notches (when
 * on) and the low-pass into the ring and the hop's sums.  The filters'
 * states and the sums are held in locals for the run: kept in the tuner,
 * each sample would store and load them again, and every section's
 * recursion would wait on memory. */
static void filterRun(TunepitchTuner *t, const float *samples, size_t count) {
    Biquad low[LOW_PASS_SECTIONS], notch[3];
    memcpy(low, t->lowPass, sizeof low);
    memcpy(notch, t->notch, sizeof notch);
    const int notched = t->notched;
    double sums[4];
    memcpy(sums, t->sums, sizeof sums);
    float *ring = t->ring;
    const size_t span = t->span;
    size_t at = t->ringAt;
    int64_t ringSum = t->ringSum;
    double humHop[2];
    memcpy(humHop, t->humHop, sizeof humHop);
    for (size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        double x = !isfinite(s) ? 0.0 : s > CLIP ? CLIP : s < -CLIP ? -CLIP : s;
        if (notched) {
            /* What goes in and what the notches take out, for hum.c to
             * tell when the hum stops. */
            const double in = x;
            for (int k = 0; k < 3; ++k) x = biquadRun(&notch[k], x);
            humHop[0] += in * in;
            humHop[1] += (in - x) * (in - x);
        }
        double band = x;
        for (int k = 0; k < LOW_PASS_SECTIONS; ++k) band = biquadRun(&low[k], band);
        sums[0] += band;
        sums[1] += band * band;
        sums[2] += x;
        sums[3] += x * x;
        const float stored = (float)band;
        ringSum += (int64_t)(stored * RING_UNITS) - (int64_t)(ring[at] * RING_UNITS);
        ring[at] = stored;
        if (++at == span) at = 0;
    }
    memcpy(t->lowPass, low, sizeof low);
    memcpy(t->notch, notch, sizeof notch);
    memcpy(t->sums, sums, sizeof sums);
    memcpy(t->humHop, humHop, sizeof humHop);
    t->ringAt = at;
    t->ringSum = ringSum;
}

unsigned tunepitchTunerProcess(TunepitchTuner *t, const float *samples, size_t count) {
    unsigned analyses = 0;
    for (size_t i = 0; i < count;) {
        size_t run = t->hop - t->sinceAnalysis;
        if (run > count - i) run = count - i;
        filterRun(t, samples + i, run);
        i += run;
        t->consumed += run;
        t->sinceAnalysis += run;
        if (t->sinceAnalysis == t->hop) {
            t->sinceAnalysis = 0;
            shiftHops(t);
            analyse(t);
            ++analyses;
        }
    }
    return analyses;
}
