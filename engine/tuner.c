/* SPDX-License-Identifier: MIT */
#include "tunepitch_tuner.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "detector.h"
#include "partial.h"

/* The first analyses of a note (0.3 s), when a held octave below may
 * still give way to the note. */
#define YOUNG_ANALYSES 52
/* A new note shows once this many successive analyses (17 ms) agree on
 * its name and lie within STEADY_CENTS of each other (an attack that
 * scoops up into the note does not show the note below); one an octave
 * from the held note needs OCTAVE_FACTOR times as many, and so does one,
 * with no note held, whose period's half, third or quarter also repeats
 * (an attack or a loop that repeats only over two or three periods). */
#define STABLE_ANALYSES 3
#define STEADY_CENTS 12.0
#define OCTAVE_FACTOR 4
/* A new note more than EDGE_CENTS from its pitch needs EDGE_FACTOR times
 * as many. */
#define EDGE_CENTS 30.0
#define EDGE_FACTOR 2
/* A new note under the floor's margin needs this many more, and shows
 * only within QUIET_AGE analyses of unpitched sound at the floor's level:
 * louder noise has just stopped, and the floor has not yet fallen. */
#define QUIET_EXTRA 2
#define QUIET_AGE 16
/* A held note ends after this many analyses (81 ms) without it. */
#define END_ANALYSES 14
/* Levels in dBFS (RMS): nothing below the absolute gate is a note; a new
 * note must stand this far above the noise floor, and a held one holds
 * down to the lower margin. */
#define GATE_DB (-85.0)
#define HOLD_GATE_DB (-90.0)
#define ONSET_MARGIN_DB 6.0
#define HOLD_MARGIN_DB 3.0
#define SILENCE_DB (-120.0)
#define SILENCE_SQUARE 1e-12 /* the mean square at SILENCE_DB */
/* The floor follows quieter analyses at once and louder unpitched ones
 * slowly (a time constant of about 50 analyses, 0.3 s). */
#define FLOOR_RISE 0.02
/* A harmonic of the held or last note (its period a half, a third or a
 * quarter of the note's) does not show while the level falls more than
 * FALL_DB over the last RECENT analyses (46 ms), RELEASE_DB or more under
 * the note's peak: in a release or a decay the upper partials outlive the
 * fundamental, and are no new note.  RISE_DB over FALL_SPAN analyses
 * (23 ms) is a steep onset.  A rise of REATTACK_DB within FALL_SPAN, from
 * a dip as deep under the held note's peak to within STRIKE_BELOW_PEAK_DB
 * of it, is the held note struck again. */
#define RECENT 8
#define FALL_SPAN 4
#define FALL_DB 1.0
#define RELEASE_DB 12.0
#define RISE_DB 6.0
#define REATTACK_DB 9.0
#define STRIKE_BELOW_PEAK_DB 12.0
/* A reading whose d' is above UNCLEAR (a rough repetition: an attack's
 * noise, a formant, a voice's drift) needs STABLE_ANALYSES more to show,
 * and twice as many to take over from a held note outside an onset; a
 * young note that read so gives way to a clean reading an octave from it
 * as to any other, and so does one that the level has since risen RISE_DB
 * above (the onset's breath before the note speaks). */
#define UNCLEAR 0.1
/* A weak reading (a low string whose stretched partials leave no clean
 * dip) needs WEAK_EXTRA more, stays steady within WEAK_CENTS (its dip
 * wanders between the partials' periods while the name holds) and may
 * miss one analysis.  It shows only from a reading within EDGE_CENTS of
 * its pitch: the partials may pull the period to the edge of the next
 * note's semitone. */
#define WEAK_EXTRA 6
#define WEAK_CENTS 40.0
/* In a decay DECAY_DB or more under the sound's peak since its onset or
 * the latest note that took over, with no onset since, no new name
 * shows: what outlives a note is its partials, a sympathetic string or
 * the sample's tail, not a new note.  An onset is a rise of DECAY_DB
 * within RECENT analyses (a tail's beating swings less), and the sound
 * has ended once, with no note held, it stays under the onset margin
 * over the floor for SILENT_ANALYSES (0.14 s: a tail near the floor dips
 * under it for a while). */
#define DECAY_DB 20.0
#define SILENT_ANALYSES 24
/* A period is a half, a third or a quarter of a note's within this share
 * of the note's period. */
#define HARMONIC_SPREAD 0.03
/* A strike's level is measured over this many periods of the held note
 * at least, so that a low note's level does not swing with its phase. */
#define STRIKE_PERIODS 1.5
/* Mains hum (50 or 60 Hz and its second and third harmonics, within
 * HUM_SPREAD) is the room's, like its noise: it is a note only when it
 * rises by REATTACK_DB within the last RISE_AGE analyses (a string
 * plucked at that pitch), not when it is simply there. */
#define HUM_SPREAD 0.005
#define RISE_AGE 16
/* Hum read steadily for this many analyses (0.17 s) with no note is
 * taken out by notches at its three frequencies, of this quality. */
#define HUM_LEARNED 30
#define NOTCH_Q 30.0
/* Analyses whose median is displayed. */
#define HISTORY 7
/* The analysed band: an 8th-order low-pass at 4.6 kHz takes out what
 * lies above C8 (4186 Hz: 0.9 dB down there, 7 dB at 5 kHz, 40 dB at
 * 8 kHz), so that dither, ultrasonic tones and the upper harmonics of the
 * top notes are no pitch.  DC and offsets are taken out of each analysis
 * and each level by their mean (a high-pass would ring for 0.1 s after a
 * low note's onset and bend its reading).  Samples beyond +-CLIP are
 * clipped: a burst of huge values would ring in the filter. */
#define LOW_PASS_HZ 4600.0
#define LOW_PASS_SECTIONS 4
#define CLIP 4.0
/* Sound is a note only while at least this share of its energy lies in
 * the band (a held one down to HOLD_SHARE): the rest of a 5 kHz or
 * higher tone that the low-pass lets through is not a note. */
#define IN_BAND_SHARE 0.5
#define HOLD_SHARE 0.25

/* One second-order section, transposed direct form II. */
typedef struct {
    double b0, b1, b2, a1, a2, z1, z2;
} Biquad;

/* The bilinear transform of a second-order low-pass section of quality
 * `q` at `hz`. */
static Biquad biquadOf(double rate, double hz, double q) {
    const double k = tan(3.14159265358979323846 * hz / rate), norm = 1.0 / (1.0 + k / q + k * k);
    Biquad f = {0};
    f.b0 = k * k * norm;
    f.b1 = 2.0 * f.b0;
    f.b2 = f.b0;
    f.a1 = 2.0 * (k * k - 1.0) * norm;
    f.a2 = (1.0 - k / q + k * k) * norm;
    return f;
}

/* The bilinear notch of quality `q` at `hz`. */
static Biquad notchOf(double rate, double hz, double q) {
    const double w = 2.0 * 3.14159265358979323846 * hz / rate, alpha = sin(w) / (2.0 * q), norm = 1.0 / (1.0 + alpha);
    Biquad f = {0};
    f.b0 = f.b2 = norm;
    f.b1 = f.a1 = -2.0 * cos(w) * norm;
    f.a2 = (1.0 - alpha) * norm;
    return f;
}

static double biquadRun(Biquad *f, double x) {
    const double y = f->b0 * x + f->z1;
    f->z1 = f->b1 * x - f->a1 * y + f->z2;
    f->z2 = f->b2 * x - f->a2 * y;
    return y;
}

struct TunepitchTuner {
    TunepitchNaming naming;
    double a4;
    int transpose, flats;
    double transposeRatio; /* 2^(transpose / 12) */
    double rate;
    size_t hop, window, span; /* the detector's */
    /* STEADY_CENTS and WEAK_CENTS as ratios of periods, worked out once. */
    double steadyLimit, weakLimit;
    Detector *detector;
    Partial *partial; /* the low held note's fundamental partial */
    Biquad lowPass[LOW_PASS_SECTIONS];
    Biquad notch[3];
    int notched; /* the notches are on */
    /* Sums and sums of squares of the last three hops (the window) and of
     * the current one, in the band and unfiltered. */
    double hops[3][4], sums[4];
    float *ring, *frame;
    size_t ringAt, sinceAnalysis;
    uint64_t consumed;
    double floorDb;
    /* The held note. */
    int sounding;
    char name[8];
    double period; /* samples, of the latest analysis that followed it */
    int missing;
    double history[HISTORY];
    int historyCount, historyAt;
    /* The levels of the latest analyses, the held note's loudest since it
     * began or was struck again, the analyses since then, and how many
     * analyses more a re-attack may wait for the note's own pitch. */
    double levels[RECENT];
    /* The same over at least one and a half periods of the held note, so
     * that a low note's level does not swing with its phase. */
    double strikes[RECENT];
    int levelsAt;
    double peakDb, troughDb, lastPeriod;
    double startDb, heldClarity; /* the held note's level when it showed, and its latest d' */
    double soundPeakDb;          /* the loudest since the sound rose out of the floor, from a dip or a note took over */
    int sinceStrike, reattackWait, sinceRise, sinceNoise, humRun;
    int sincePitch; /* analyses since the last that found a pitch */
    int sinceOnset; /* analyses since a rise of DECAY_DB */
    int silentRun;  /* analyses in a row under the onset's level with no note */
    unsigned long notes;
    /* The candidate for a new note, and its latest periods. */
    char candidate[8];
    int agreeing;
    int candidateWeak, weakGap; /* its latest reading was weak; analyses since it with none */
    double candidatePeriods[STABLE_ANALYSES];
    TunepitchDisplay display;
};

static void resetState(TunepitchTuner *t) {
    memset(t->ring, 0, t->span * sizeof *t->ring);
    for (int i = 0; i < LOW_PASS_SECTIONS; ++i) t->lowPass[i].z1 = t->lowPass[i].z2 = 0.0;
    memset(t->hops, 0, sizeof t->hops);
    memset(t->sums, 0, sizeof t->sums);
    t->ringAt = t->sinceAnalysis = 0;
    t->consumed = 0;
    t->floorDb = SILENCE_DB;
    t->sounding = 0;
    t->name[0] = t->candidate[0] = '\0';
    t->period = 0.0;
    t->missing = t->agreeing = t->candidateWeak = t->weakGap = 0;
    t->historyCount = t->historyAt = 0;
    for (int i = 0; i < RECENT; ++i) t->levels[i] = t->strikes[i] = SILENCE_DB;
    t->levelsAt = t->sinceStrike = t->reattackWait = 0;
    t->peakDb = t->troughDb = t->soundPeakDb = SILENCE_DB;
    t->lastPeriod = 0.0;
    t->sinceRise = RISE_AGE + 1;
    t->sinceNoise = QUIET_AGE + 1;
    t->humRun = 0;
    t->sincePitch = RECENT;
    t->sinceOnset = RISE_AGE + 1;
    t->silentRun = 0;
    t->notched = 0;
    t->notes = 0;
    partialReset(t->partial);
    memset(&t->display, 0, sizeof t->display);
    t->display.midiNote = -1;
    t->display.level = SILENCE_DB;
}

TunepitchTuner *tunepitchTunerCreate(double sampleRate, const TunepitchNaming *naming) {
    if (!(sampleRate >= TUNEPITCH_TUNER_MIN_RATE && sampleRate <= TUNEPITCH_TUNER_MAX_RATE)) return NULL;
    if (naming == NULL || naming->approxFreqToPitchFreq == NULL || naming->approxFreqToPitchString == NULL) return NULL;
    TunepitchTuner *t = calloc(1, sizeof *t);
    if (t == NULL) return NULL;
    t->naming = *naming;
    t->a4 = 440.0;
    t->transposeRatio = 1.0;
    t->steadyLimit = pow(2.0, STEADY_CENTS / 1200.0);
    t->weakLimit = pow(2.0, WEAK_CENTS / 1200.0);
    t->rate = sampleRate;
    t->detector = detectorCreate(sampleRate);
    if (t->detector == NULL) {
        free(t);
        return NULL;
    }
    t->hop = detectorHop(t->detector);
    t->window = detectorWindow(t->detector);
    t->span = detectorSpan(t->detector);
    /* Below 11 kHz the low-pass moves under the Nyquist frequency, still
     * above a third of the rate, the highest tone named there. */
    const double cutoff = LOW_PASS_HZ < 0.42 * sampleRate ? LOW_PASS_HZ : 0.42 * sampleRate;
    for (int i = 0; i < LOW_PASS_SECTIONS; ++i) {
        const double q = 1.0 / (2.0 * cos(3.14159265358979323846 * (2 * i + 1) / (4.0 * LOW_PASS_SECTIONS)));
        t->lowPass[i] = biquadOf(sampleRate, cutoff, q);
    }
    t->ring = calloc(t->span, sizeof *t->ring);
    t->frame = calloc(t->span, sizeof *t->frame);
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

/* The library names with sharps only; a sharp is the flat of the next
 * letter (the sharps it gives are never B# or E#). */
static void spellFlat(char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    if (name[0] == '\0' || name[1] != '#') return;
    static const char nextLetter[] = "BCDEFGA";
    if (name[0] >= 'A' && name[0] <= 'G') name[0] = nextLetter[name[0] - 'A'];
    name[1] = 'b';
}

size_t tunepitchTunerHop(const TunepitchTuner *t) { return t->hop; }

const TunepitchDisplay *tunepitchTunerDisplay(const TunepitchTuner *t) { return &t->display; }

/* The library names and snaps at A4 = 440 Hz: a measured frequency is
 * scaled in, and the pitch back out to the reference. */
static void nameOf(const TunepitchTuner *t, double hz, char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    const char *text = t->naming.approxFreqToPitchString(hz * (440.0 / t->a4));
    size_t n = 0;
    while (n < TUNEPITCH_TUNER_NAME_SIZE - 1 && text[n] != '\0') {
        name[n] = text[n];
        ++n;
    }
    name[n] = '\0';
}

/* The pitch nearest `hz` at the reference, 0 for none. */
static double pitchOf(const TunepitchTuner *t, double hz) {
    const double pitch = t->naming.approxFreqToPitchFreq(hz * (440.0 / t->a4)) * (t->a4 / 440.0);
    return pitch > 0.0 ? pitch : 0.0;
}

/* The same letter and modifier in another octave. */
static int octaveApart(const char *a, const char *b) {
    const size_t la = a[1] == '#' ? 2 : 1, lb = b[1] == '#' ? 2 : 1;
    return a[0] != '\0' && b[0] != '\0' && la == lb && memcmp(a, b, la) == 0 && strcmp(a + la, b + lb) != 0;
}

/* The mains frequency whose hum `hz` is (its first, second or third
 * harmonic), or 0. */
static double humOf(double hz) {
    for (int k = 1; k <= 3; ++k) {
        if (fabs(hz / (50.0 * k) - 1.0) < HUM_SPREAD) return 50.0;
        if (fabs(hz / (60.0 * k) - 1.0) < HUM_SPREAD) return 60.0;
    }
    return 0.0;
}

/* Whether `period` is a half, a third or a quarter of `of`, within
 * HARMONIC_SPREAD. */
static int harmonicOf(double of, double period) {
    for (int k = 2; k <= 4; ++k)
        if (fabs(period * k - of) <= HARMONIC_SPREAD * of) return 1;
    return 0;
}

static void forgetCandidate(TunepitchTuner *t) {
    t->agreeing = t->candidateWeak = t->weakGap = 0;
    t->candidate[0] = '\0';
}

static void endNote(TunepitchTuner *t) {
    t->sounding = 0;
    t->name[0] = '\0';
    t->historyCount = t->historyAt = 0;
}

static void remember(TunepitchTuner *t, double hz) {
    t->history[t->historyAt] = hz;
    t->historyAt = (t->historyAt + 1) % HISTORY;
    if (t->historyCount < HISTORY) ++t->historyCount;
}

static double median(const TunepitchTuner *t) {
    double v[HISTORY];
    const int n = t->historyCount;
    for (int i = 0; i < n; ++i) {
        int j = i;
        while (j > 0 && v[j - 1] > t->history[i]) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = t->history[i];
    }
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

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

/* What one analysis finds, step by step. */
typedef struct {
    double level;              /* dBFS (RMS) of the window in the band */
    double energy, fullEnergy; /* the window's about its mean, in the band and in all */
    int falling, rising;       /* the level, in a release or at a steep onset */
    int onsetLevel;            /* loud enough for a new note to show */
    DetectorPeriod found;
    int hum;                              /* the period is mains hum's */
    char name[TUNEPITCH_TUNER_NAME_SIZE]; /* of the period's pitch, "" for none */
    double hz, pitch;                     /* the period's frequency and its named pitch, 0 for none */
    int nearEdge;                         /* more than EDGE_CENTS from its pitch */
} Analysis;

/* The ring into the frame, oldest sample first, its mean taken out. */
static void unrollRing(TunepitchTuner *t) {
    const size_t span = t->span;
    memcpy(t->frame, t->ring + t->ringAt, (span - t->ringAt) * sizeof *t->frame);
    memcpy(t->frame + (span - t->ringAt), t->ring, t->ringAt * sizeof *t->frame);
    double mean = 0.0;
    for (size_t j = 0; j < span; ++j) mean += t->frame[j];
    mean /= (double)span;
    for (size_t j = 0; j < span; ++j) t->frame[j] = (float)(t->frame[j] - mean);
}

/* A count of analyses since an event: 0 when it happens, else one more,
 * up to `limit` (enough for every rule that reads it). */
static int countSince(int since, int happened, int limit) { return happened ? 0 : since < limit ? since + 1 : limit; }

static double dbOf(double meanSquare) { return meanSquare > SILENCE_SQUARE ? 10.0 * log10(meanSquare) : SILENCE_DB; }

/* The window's level and how it moves; the held note's peak, and whether
 * it was struck again. */
static void measureLevel(TunepitchTuner *t, Analysis *a) {
    const size_t span = t->span, W = t->window;
    double sum[4];
    for (int k = 0; k < 4; ++k) sum[k] = t->hops[0][k] + t->hops[1][k] + t->hops[2][k];
    a->energy = fmax(0.0, sum[1] - sum[0] * sum[0] / (double)W);
    a->fullEnergy = fmax(0.0, sum[3] - sum[2] * sum[2] / (double)W);
    const double level = dbOf(a->energy / (double)W);
    a->level = level;
    double least = level;
    for (int i = 0; i < RECENT; ++i)
        if (t->levels[i] < least) least = t->levels[i];
    size_t strikeSpan = W;
    if (t->sounding && STRIKE_PERIODS * t->period > (double)strikeSpan)
        strikeSpan = (size_t)(STRIKE_PERIODS * t->period);
    if (strikeSpan > span) strikeSpan = span;
    double strikeEnergy = 0.0;
    for (size_t j = span - strikeSpan; j < span; ++j) strikeEnergy += (double)t->frame[j] * t->frame[j];
    const double strike = dbOf(strikeEnergy / (double)strikeSpan);
    const double strikeBefore = t->strikes[(t->levelsAt + RECENT - FALL_SPAN) % RECENT];
    t->strikes[t->levelsAt] = strike;
    const double before = t->levels[(t->levelsAt + RECENT - FALL_SPAN) % RECENT];
    a->falling = level < t->levels[t->levelsAt] - FALL_DB && level < t->peakDb - RELEASE_DB;
    a->rising = level > before + RISE_DB;
    /* Not at the start, where the window fills from nothing. */
    const int filled = t->display.analyses > RECENT + 3;
    t->sinceRise = countSince(t->sinceRise, filled && level >= least + REATTACK_DB, RISE_AGE + 1);
    t->sinceOnset = countSince(t->sinceOnset, filled && level >= least + DECAY_DB, RISE_AGE + 1);
    t->levels[t->levelsAt] = level;
    t->levelsAt = (t->levelsAt + 1) % RECENT;
    if (t->sinceOnset == 0 || level > t->soundPeakDb) t->soundPeakDb = level;
    if (t->sounding) {
        /* A dip under the peak, then a steep rise out of it back near the
         * peak: a looped sample's slow swell out of a deep dip is none. */
        if (++t->sinceStrike > RECENT && t->troughDb <= t->peakDb - REATTACK_DB &&
            strike >= strikeBefore + REATTACK_DB && strike >= t->peakDb - STRIKE_BELOW_PEAK_DB) {
            t->peakDb = t->troughDb = strike;
            t->sinceStrike = 0;
            t->reattackWait = END_ANALYSES;
        } else if (strike > t->peakDb) {
            t->peakDb = t->troughDb = strike;
        } else if (strike < t->troughDb) {
            t->troughDb = strike;
        }
    }
}

/* The gates, then the detector's period.  A pitch is looked for in any
 * sound above the gate, the floor's margin aside, so that the floor can
 * tell a note from the noise. */
static void findPeriod(TunepitchTuner *t, Analysis *a) {
    const int audible = a->level >= GATE_DB && a->energy >= IN_BAND_SHARE * a->fullEnergy;
    a->onsetLevel = audible && a->level >= t->floorDb + ONSET_MARGIN_DB;
    const int holding = t->sounding && a->level >= HOLD_GATE_DB && a->energy >= HOLD_SHARE * a->fullEnergy &&
                        a->level >= t->floorDb + HOLD_MARGIN_DB;
    a->found = DETECTOR_NO_PERIOD;
    if (holding || audible) {
        detectorAnalyse(t->detector, t->frame);
        const DetectorHeld held = {t->period, t->sinceStrike < YOUNG_ANALYSES};
        a->found = detectorPeriod(t->detector, holding ? &held : NULL, audible);
    }
}

/* Whether the period is mains hum; hum steady with no note is notched out. */
static void learnHum(TunepitchTuner *t, Analysis *a) {
    const double period = a->found.period;
    const double mains = period > 0.0 ? humOf(t->rate / period) : 0.0;
    a->hum = mains > 0.0;
    t->humRun = a->hum ? t->humRun + 1 : 0;
    if (!t->sounding && !t->notched && t->humRun >= HUM_LEARNED) {
        for (int k = 0; k < 3; ++k) t->notch[k] = notchOf(t->rate, mains * (k + 1), NOTCH_Q);
        t->notched = 1;
    }
}

/* The noise floor, and how long since unpitched sound at its level. */
static void followFloor(TunepitchTuner *t, const Analysis *a) {
    const double level = a->level;
    t->silentRun = countSince(t->silentRun, t->sounding || a->onsetLevel, SILENT_ANALYSES);
    if (t->silentRun >= SILENT_ANALYSES) t->soundPeakDb = SILENCE_DB;
    t->sincePitch = countSince(t->sincePitch, a->found.fresh, RECENT);
    t->sinceNoise = countSince(
        t->sinceNoise, !a->found.fresh && level >= GATE_DB && level >= t->floorDb - HOLD_MARGIN_DB, QUIET_AGE + 1);
    if (!t->sounding && t->humRun >= STABLE_ANALYSES) {
        /* Steady hum is the room's, and a note must stand above it. */
        t->floorDb = level;
    } else if (!t->sounding && !a->found.fresh && (level < t->floorDb || t->sincePitch >= RECENT)) {
        /* Unpitched: the room's noise, which the floor follows, down at
         * once and up once no pitch has been found for RECENT analyses (a
         * note not yet shown, read in some analyses, is no noise). */
        t->floorDb = level < t->floorDb ? level : t->floorDb + FLOOR_RISE * (level - t->floorDb);
    }
}

/* The period's frequency, its name and its pitch. */
static void namePeriod(const TunepitchTuner *t, Analysis *a) {
    const double period = a->found.period;
    a->name[0] = '\0';
    a->hz = period > 0.0 ? t->rate / period : 0.0;
    a->pitch = 0.0;
    if (a->hz > 0.0) {
        nameOf(t, a->hz, a->name);
        a->pitch = pitchOf(t, a->hz);
    }
    if (a->name[0] == '\0' || a->pitch <= 0.0) {
        a->name[0] = '\0';
        a->pitch = 0.0;
    }
    /* A pitch near the edge of its semitone may be an attack gliding into
     * the next one. */
    a->nearEdge = a->pitch > 0.0 && fabs(1200.0 * log2(a->hz / a->pitch)) > EDGE_CENTS;
}

/* The held note read again. */
static void holdNote(TunepitchTuner *t, const Analysis *a) {
    t->missing = 0;
    t->period = t->lastPeriod = a->found.period;
    t->heldClarity = a->found.clarity;
    forgetCandidate(t);
    if (t->reattackWait > 0 && !a->nearEdge) {
        /* Struck again: a new note of the same name.  A strike read
         * near the semitone's edge may be the next note's attack
         * gliding in, which names itself once it settles. */
        t->reattackWait = 0;
        t->historyCount = t->historyAt = 0;
        ++t->notes;
    }
    remember(t, a->hz);
}

/* Another pitch, or none: the candidate for a new note grows, shows or
 * gives way, and the held note goes on missing. */
static void weighCandidate(TunepitchTuner *t, const Analysis *a) {
    const double period = a->found.period;
    if (a->name[0] == '\0') {
        /* A weak candidate's dip may miss one analysis. */
        if (!t->candidateWeak || t->weakGap++ > 0) forgetCandidate(t);
    } else if (strcmp(a->name, t->candidate) == 0) {
        ++t->agreeing;
    } else {
        memcpy(t->candidate, a->name, sizeof t->candidate);
        t->agreeing = 1;
    }
    if (a->name[0] != '\0') {
        t->candidateWeak = a->found.weak;
        t->weakGap = 0;
        /* Restart the count from the analyses that are steady with this one. */
        double *p = t->candidatePeriods;
        memmove(p + 1, p, (STABLE_ANALYSES - 1) * sizeof *p);
        p[0] = period;
        int steady = 1;
        const double limit = a->found.weak ? t->weakLimit : t->steadyLimit;
        while (steady < t->agreeing && steady < STABLE_ANALYSES && p[steady] <= p[0] * limit &&
               p[steady] >= p[0] / limit)
            ++steady;
        if (steady < STABLE_ANALYSES && steady < t->agreeing) t->agreeing = steady;
    }
    int needed = STABLE_ANALYSES;
    const int clear = a->found.clarity <= UNCLEAR;
    const int onsetsOwn = t->sounding && t->sinceStrike < YOUNG_ANALYSES &&
                          ((t->heldClarity > UNCLEAR && clear) || a->level >= t->startDb + RISE_DB);
    const int octave = t->sounding ? octaveApart(a->name, t->name) && !onsetsOwn : a->found.partRepeats;
    if (octave)
        needed *= OCTAVE_FACTOR;
    else if (a->nearEdge)
        needed *= EDGE_FACTOR;
    if (!clear) needed += t->sounding && t->sinceRise > RISE_AGE ? needed : STABLE_ANALYSES;
    if (a->found.weak) needed += WEAK_EXTRA;
    /* What a decay holds back is a tail's pitch: one harmonically related
     * to the last note (its partials, the octave below), an unclear one,
     * or one near its semitone's edge (a vibrato drifting into the
     * neighbour as it fades).  A clear pitch of its own is the next note of
     * a phrase that has faded, or dropped, far under its peak. */
    const int partOfLast = harmonicOf(t->lastPeriod, period);
    const int related = t->lastPeriod > 0.0 && (partOfLast || harmonicOf(period, t->lastPeriod));
    const int decaying = a->level < t->soundPeakDb - DECAY_DB && t->sinceOnset > RISE_AGE &&
                         (related || !clear || octave || a->nearEdge);
    const int quiet = !a->onsetLevel && !(t->sounding == 0 && t->sinceNoise <= QUIET_AGE);
    if (!a->onsetLevel) needed += QUIET_EXTRA;
    /* While the level still rises steeply at an onset, a pitch whose half
     * period also repeats may be the octave below the note (a flute's
     * breath before the note speaks): it waits for the rise to end. */
    const int octaveBelow = !t->sounding && a->rising && a->found.halfRepeats;
    if (a->name[0] != '\0' && t->agreeing >= needed && !(a->falling && partOfLast) &&
        !(a->hum && t->sinceRise > RISE_AGE) && !octaveBelow && !quiet && !decaying &&
        !(a->found.weak && a->nearEdge)) {
        if (t->floorDb > a->level - ONSET_MARGIN_DB) t->floorDb = a->level - ONSET_MARGIN_DB;
        /* A note that takes over from one held past its young analyses is
         * no tail: the decay is measured from it, so that a phrase fading
         * note by note goes on naming its notes.  A first note keeps its
         * attack's peak; so does a vibrato crossing into the neighbour
         * (read near the semitone's edge) and back. */
        if (t->sounding && t->sinceStrike >= YOUNG_ANALYSES && !a->nearEdge) t->soundPeakDb = a->level;
        endNote(t);
        t->sounding = 1;
        ++t->notes;
        t->peakDb = t->troughDb = t->startDb = a->level;
        t->heldClarity = a->found.clarity;
        t->sinceStrike = t->reattackWait = 0;
        t->lastPeriod = period;
        memcpy(t->name, a->name, sizeof t->name);
        t->period = period;
        t->missing = 0;
        forgetCandidate(t);
        remember(t, a->hz);
    } else if (t->sounding && ++t->missing >= END_ANALYSES) {
        endNote(t);
    }
}

static void show(TunepitchTuner *t, double level) {
    TunepitchDisplay *out = &t->display;
    out->level = level;
    out->notes = t->notes;
    out->time = (double)t->consumed / t->rate;
    ++out->analyses;
    if (t->sounding) {
        /* Name, note and cents all from the shown frequency, moved to the
         * written pitch, so they agree even as the reference changes. */
        const double read = median(t), string = partialFollow(t->partial, read, t->notes);
        /* A low string shows its fundamental partial within the period's
         * semitone; across it, hum or a neighbour has taken its window. */
        const double shown = pitchOf(t, string) == pitchOf(t, read) ? string : read,
                     written = shown * t->transposeRatio;
        char shownName[TUNEPITCH_TUNER_NAME_SIZE];
        nameOf(t, written, shownName);
        const double pitch = pitchOf(t, written), writtenPitch = shownName[0] != '\0' ? pitch : 0.0;
        if (t->flats) spellFlat(shownName);
        out->sounding = 1;
        memcpy(out->name, shownName, sizeof out->name);
        out->frequency = shown;
        double cents = writtenPitch > 0.0 ? 1200.0 * log2(written / writtenPitch) : 0.0;
        if (cents < TUNEPITCH_TUNER_MIN_CENTS) cents = TUNEPITCH_TUNER_MIN_CENTS;
        if (cents > TUNEPITCH_TUNER_MAX_CENTS) cents = TUNEPITCH_TUNER_MAX_CENTS;
        out->cents = cents;
        out->midiNote = writtenPitch > 0.0 ? 69 + (int)lround(12.0 * log2(writtenPitch / t->a4)) : -1;
    } else {
        partialFollow(t->partial, 0.0, t->notes);
        out->sounding = 0;
        out->name[0] = '\0';
        out->frequency = out->cents = 0.0;
        out->midiNote = -1;
    }
}

/* One analysis: the newest window's level, its period from the detector,
 * what that means for the note, and the display. */
static void analyse(TunepitchTuner *t) {
    Analysis a;
    unrollRing(t);
    partialFeed(t->partial, t->ring, t->span, t->ringAt, t->hop);
    measureLevel(t, &a);
    findPeriod(t, &a);
    learnHum(t, &a);
    followFloor(t, &a);
    namePeriod(t, &a);
    if (a.name[0] != '\0' && t->sounding && strcmp(a.name, t->name) == 0)
        holdNote(t, &a);
    else
        weighCandidate(t, &a);
    if (t->reattackWait > 0) --t->reattackWait;
    show(t, a.level);
}

unsigned tunepitchTunerProcess(TunepitchTuner *t, const float *samples, size_t count) {
    unsigned analyses = 0;
    const size_t span = t->span, hop = t->hop;
    for (size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        double x = !isfinite(s) ? 0.0 : s > CLIP ? CLIP : s < -CLIP ? -CLIP : s;
        if (t->notched)
            for (int k = 0; k < 3; ++k) x = biquadRun(&t->notch[k], x);
        double band = x;
        for (int k = 0; k < LOW_PASS_SECTIONS; ++k) band = biquadRun(&t->lowPass[k], band);
        t->sums[0] += band;
        t->sums[1] += band * band;
        t->sums[2] += x;
        t->sums[3] += x * x;
        t->ring[t->ringAt] = (float)band;
        if (++t->ringAt == span) t->ringAt = 0;
        ++t->consumed;
        if (++t->sinceAnalysis == hop) {
            t->sinceAnalysis = 0;
            shiftHops(t);
            analyse(t);
            ++analyses;
        }
    }
    return analyses;
}
