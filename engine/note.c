/* SPDX-License-Identifier: MIT */
/* The held note: the name of an analysis's period, the note read again,
 * begun, struck again and ended, and what the display shows of it. */
#include <math.h>
#include <string.h>

#include "tracker.h"

/* A pitch more than EDGE_CENTS from its named pitch is near the edge of
 * its semitone: it may be an attack gliding into the next one. */
#define EDGE_CENTS 30.0
/* A held note ends after END_ANALYSES (81 ms) without it. */
#define END_ANALYSES 14
/* Struck again: after STRIKE_GAP analyses or more since its peak began,
 * a dip REATTACK_DB or more under the peak, then a rise of REATTACK_DB
 * within STRIKE_SPAN analyses (23 ms) back to within STRIKE_BELOW_PEAK_DB
 * of the peak, the level measured over STRIKE_PERIODS of the note's
 * period at least (a low note's level does not swing with its phase).  A
 * looped sample's slow swell out of a deep dip is none.  The strike
 * counts as a new note once the note's own pitch is read within
 * REATTACK_WAIT analyses, REATTACK_READS in a row within REATTACK_CENTS
 * of where it was before the strike: the next note's attack rises as a
 * strike does, and its first analyses may still follow the held note's
 * period, pulled towards the new pitch, before that takes over. */
#define STRIKE_GAP 8
#define REATTACK_DB 9.0
#define STRIKE_SPAN 4
#define STRIKE_BELOW_PEAK_DB 12.0
#define STRIKE_PERIODS 1.5
#define REATTACK_WAIT 14
#define REATTACK_CENTS 10.0
#define REATTACK_READS 2
/* In a note's first OCTAVE_YIELD_ANALYSES (0.3 s), the detector lets a
 * held period give way to its half (a faint tone an octave under a
 * flute's note). */
#define OCTAVE_YIELD_ANALYSES 52
/* A reading within EDGE_HOLD_CENTS of its semitone's edge is at the
 * edge: a tone there, its readings a hundredth of a cent either side as
 * noise moves them, would flip between two names, each a new row of a
 * note list, and would show only once one name held by chance (the
 * edge-flip rule, candidate.c, and acrossEdge below). */
#define EDGE_HOLD_CENTS 1.0
/* Written names stop at MIDI numbers this far either side of 0 (octaves
 * -101 to 99): no transposition comes near, and a name keeps to 7 bytes. */
#define NOTE_WRITE_LIMIT 1200

/* The library names and snaps at A4 = 440 Hz: a measured frequency is
 * scaled in, and the pitch back out to the reference. */
void noteNameOf(const TunepitchTuner *t, double hz, char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    const char *text = t->naming.approxFreqToPitchString(hz * (440.0 / t->a4));
    size_t n = 0;
    while (n < TUNEPITCH_TUNER_NAME_SIZE - 1 && text[n] != '\0') {
        name[n] = text[n];
        ++n;
    }
    name[n] = '\0';
}

double notePitchOf(const TunepitchTuner *t, double hz) {
    const double pitch = t->naming.approxFreqToPitchFreq(hz * (440.0 / t->a4)) * (t->a4 / 440.0);
    return pitch > 0.0 ? pitch : 0.0;
}

void noteNamePeriod(const TunepitchTuner *t, Analysis *a) {
    const double period = a->found.period;
    a->name[0] = '\0';
    a->hz = period > 0.0 ? t->rate / period : 0.0;
    a->pitch = 0.0;
    if (a->hz > 0.0) {
        noteNameOf(t, a->hz, a->name);
        a->pitch = notePitchOf(t, a->hz);
    }
    if (a->name[0] == '\0' || a->pitch <= 0.0) {
        a->name[0] = '\0';
        a->pitch = 0.0;
    }
    const double cents = a->pitch > 0.0 ? fabs(1200.0 * log2(a->hz / a->pitch)) : 0.0;
    a->nearEdge = cents > EDGE_CENTS;
    a->atEdge = cents > -TUNEPITCH_TUNER_MIN_CENTS - EDGE_HOLD_CENTS;
}

static double median(const TunepitchTuner *t);

/* The strike's level: the newest `n` samples of the frame about their
 * own mean.  The frame's mean is the whole span's, and an offset that
 * came on within the span (at the first sample, or a cheap interface's
 * DC switched on) leaves its step in the newest samples: the note's peak
 * would be the step's, and no stroke under it would rise back near it. */
static double strikeLevel(const TunepitchTuner *t, size_t n) {
    const float *newest = t->frame + t->span - n;
    double sum = 0.0, squares = 0.0;
    for (size_t j = 0; j < n; ++j) {
        sum += newest[j];
        squares += (double)newest[j] * newest[j];
    }
    return dbOf(fmax(0.0, squares - sum * sum / (double)n) / (double)n);
}

void noteFollowStrike(TunepitchTuner *t) {
    const size_t span = t->span;
    size_t strikeSpan = t->window;
    if (holding(t) && STRIKE_PERIODS * t->period > (double)strikeSpan)
        strikeSpan = (size_t)(STRIKE_PERIODS * t->period);
    if (strikeSpan > span) strikeSpan = span;
    const double strike = strikeLevel(t, strikeSpan);
    /* The slot of this analysis, written by levelMeasure to the levels. */
    const int at = (t->levelsAt + RECENT - 1) % RECENT;
    const double before = t->strikes[(at + RECENT - STRIKE_SPAN) % RECENT];
    t->strikes[at] = strike;
    if (!holding(t)) return;
    if (++t->sinceStrike > STRIKE_GAP && t->troughDb <= t->peakDb - REATTACK_DB && strike >= before + REATTACK_DB &&
        strike >= t->peakDb - STRIKE_BELOW_PEAK_DB) {
        t->peakDb = t->troughDb = strike;
        t->sinceStrike = 0;
        t->reattackWait = REATTACK_WAIT;
        t->struckHz = t->historyCount > 0 ? median(t) : 0.0;
        t->reattackReads = 0;
    } else if (strike > t->peakDb) {
        t->peakDb = t->troughDb = strike;
    } else if (strike < t->troughDb) {
        t->troughDb = strike;
    }
}

int noteYoungForOctaves(const TunepitchTuner *t) { return t->sinceStrike < OCTAVE_YIELD_ANALYSES; }

/* A held note at its semitone's edge is read again by a reading near
 * the edge (atEdge) within STEADY_CENTS of its period, whichever name noise gives
 * it (the edge-flip rule, candidate.c), but shows only its readings under
 * its own name: a vibrato's peaks across the edge show no neighbour, and
 * a glide on into the next semitone leaves the edge and names itself. */
static int acrossEdge(const TunepitchTuner *t, const Analysis *a) {
    const double period = a->found.period;
    return a->atEdge && strcmp(a->name, t->name) != 0 && period <= t->period * t->steadyLimit &&
           period >= t->period / t->steadyLimit;
}

int noteReadsHeld(const TunepitchTuner *t, const Analysis *a) {
    return a->name[0] != '\0' && holding(t) && (strcmp(a->name, t->name) == 0 || acrossEdge(t, a));
}

static void remember(TunepitchTuner *t, double hz) {
    t->history[t->historyAt] = hz;
    t->historyAt = (t->historyAt + 1) % HISTORY;
    if (t->historyCount < HISTORY) ++t->historyCount;
}

void noteHold(TunepitchTuner *t, const Analysis *a) {
    t->missing = 0;
    t->period = t->lastPeriod = a->found.period;
    t->heldClarity = a->found.clarity;
    candidateForget(t);
    const int near = !(t->struckHz > 0.0 && fabs(1200.0 * log2(a->hz / t->struckHz)) > REATTACK_CENTS);
    t->reattackReads = near ? t->reattackReads + 1 : 0;
    if (t->reattackWait > 0 && !a->nearEdge && t->reattackReads >= REATTACK_READS) {
        /* Struck again: a new note of the same name.  A strike read near
         * the semitone's edge may be the next note's attack gliding in,
         * which names itself once it settles. */
        t->reattackWait = 0;
        t->historyCount = t->historyAt = 0;
        ++t->notes;
    }
    if (!acrossEdge(t, a)) remember(t, a->hz);
}

void noteEnd(TunepitchTuner *t) {
    t->name[0] = '\0';
    t->historyCount = t->historyAt = 0;
}

void noteBegin(TunepitchTuner *t, const Analysis *a) {
    levelNoteBegins(t, a);
    noteEnd(t);
    ++t->notes;
    t->peakDb = t->troughDb = t->startDb = a->level;
    t->heldClarity = a->found.clarity;
    t->sinceStrike = t->reattackWait = 0;
    t->lastPeriod = t->period = a->found.period;
    memcpy(t->name, a->name, sizeof t->name);
    t->missing = 0;
    candidateForget(t);
    remember(t, a->hz);
}

int noteMissed(TunepitchTuner *t) { return ++t->missing >= END_ANALYSES; }

void noteTick(TunepitchTuner *t) {
    if (t->reattackWait > 0) --t->reattackWait;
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

/* The library names with sharps only; a sharp is the flat of the next
 * letter (the sharps it gives are never B# or E#). */
static void spellFlat(char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    if (name[0] == '\0' || name[1] != '#') return;
    static const char nextLetter[] = "BCDEFGA";
    if (name[0] >= 'A' && name[0] <= 'G') name[0] = nextLetter[name[0] - 'A'];
    name[1] = 'b';
}

void noteWrite(const TunepitchTuner *t, int midi, char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    static const char letters[] = "CCDDEFFGGAAB", sharps[] = " # #  # # # ";
    if (midi < -NOTE_WRITE_LIMIT) midi = -NOTE_WRITE_LIMIT;
    if (midi > NOTE_WRITE_LIMIT) midi = NOTE_WRITE_LIMIT;
    const int octave = (midi >= 0 ? midi / 12 : -((11 - midi) / 12)) - 1, pitchClass = midi - 12 * (octave + 1);
    size_t n = 0;
    name[n++] = letters[pitchClass];
    if (sharps[pitchClass] == '#') name[n++] = '#';
    if (octave < 0) name[n++] = '-';
    char digits[4];
    int count = 0;
    for (int rest = octave < 0 ? -octave : octave; count == 0 || rest > 0; rest /= 10)
        digits[count++] = (char)('0' + rest % 10);
    while (count > 0) name[n++] = digits[--count];
    name[n] = '\0';
    if (t->flats) spellFlat(name);
}

void noteShow(TunepitchTuner *t, double level) {
    TunepitchDisplay *out = &t->display;
    out->level = level;
    out->notes = t->notes;
    out->time = (double)t->consumed / t->rate;
    ++out->analyses;
    out->sounding = 0;
    if (holding(t)) {
        /* Name, note and cents all from the shown frequency, moved to the
         * written pitch, so they agree even as the reference changes. */
        const double read = median(t), string = partialFollow(t->partial, read, t->notes);
        /* A low string shows its fundamental partial within the period's
         * semitone; across it, hum or a neighbour has taken its window. */
        const double shown = notePitchOf(t, string) == notePitchOf(t, read) ? string : read,
                     written = shown * t->transposeRatio;
        char shownName[TUNEPITCH_TUNER_NAME_SIZE];
        noteNameOf(t, written, shownName);
        double writtenPitch = shownName[0] != '\0' ? notePitchOf(t, written) : 0.0;
        int midi = writtenPitch > 0.0 ? 69 + (int)lround(12.0 * log2(writtenPitch / t->a4)) : 0;
        if (writtenPitch > 0.0) {
            if (t->flats) spellFlat(shownName);
        } else {
            /* Transposed under the library's lowest pitch (C0): the name
             * comes from the sounding note's MIDI number moved as far. */
            const double sounding = notePitchOf(t, shown);
            if (sounding > 0.0) {
                midi = 69 + (int)lround(12.0 * log2(sounding / t->a4)) + t->transpose;
                writtenPitch = t->a4 * pow(2.0, (midi - 69) / 12.0);
                noteWrite(t, midi, shownName);
            }
        }
        if (writtenPitch > 0.0) {
            double cents = 1200.0 * log2(written / writtenPitch);
            if (cents < TUNEPITCH_TUNER_MIN_CENTS) cents = TUNEPITCH_TUNER_MIN_CENTS;
            if (cents > TUNEPITCH_TUNER_MAX_CENTS) cents = TUNEPITCH_TUNER_MAX_CENTS;
            memcpy(out->name, shownName, sizeof out->name);
            out->midiNote = midi;
            out->frequency = shown;
            if (t->targetStep != NULL) {
                out->sounding = t->targetStep(t, shown, writtenPitch / t->transposeRatio, cents);
            } else {
                memcpy(out->target, out->name, sizeof out->target);
                out->targetHz = writtenPitch / t->transposeRatio;
                out->cents = cents;
                out->string = 0;
                out->degree = -1;
                out->sounding = 1;
            }
        }
    } else {
        partialFollow(t->partial, 0.0, t->notes);
    }
    if (!out->sounding) {
        out->name[0] = out->target[0] = '\0';
        out->frequency = out->cents = out->targetHz = 0.0;
        out->midiNote = out->degree = -1;
        out->string = 0;
    }
    targetFollowInTune(t);
}
