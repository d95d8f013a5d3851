/* SPDX-License-Identifier: MIT */
/*
 * The tracker's own parts, shared by its files and by nothing outside the
 * engine: the state it keeps between analyses, what one analysis finds,
 * and the rules grouped by concern (level.c: the level and the floor;
 * hum.c: mains hum; candidate.c: the candidate for a new note; note.c:
 * the held note and the display; target.c: what the display tunes
 * against).  tuner.c holds the public calls, the
 * band's filters and the one transition function.  Every function here
 * runs on the audio thread and allocates nothing, unless it says so.
 */
#ifndef TUNEPITCH_ENGINE_TRACKER_H
#define TUNEPITCH_ENGINE_TRACKER_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "detector.h"
#include "engine_math.h"
#include "partial.h"
#include "tunepitch_tuner.h"

/* Digital silence in dBFS, and the mean square that reads as it. */
#define SILENCE_DB (-120.0)
#define SILENCE_SQUARE 1e-12
/* The levels kept, one per analysis (46 ms): every window over them that
 * a rule reads is at most this long. */
#define RECENT 8
/* A new note shows once this many successive analyses agree (17 ms);
 * the candidate keeps the periods of as many. */
#define STABLE_ANALYSES 3
/* The band's low-pass, in second-order sections (tuner.c). */
#define LOW_PASS_SECTIONS 4
/* Analyses whose median is displayed. */
#define HISTORY 7
/* Where the counts of analyses since an event stop: "long ago", beyond
 * every age a rule reads. */
#define COUNT_LIMIT (1 << 20)

/* The tracker's states: no note and no candidate, a candidate growing
 * with no note, a note held, and a note held while another candidate
 * grows.  Only the transition function (tuner.c) changes it. */
typedef enum { TRACKER_QUIET, TRACKER_CANDIDATE, TRACKER_HELD, TRACKER_CHALLENGED } TrackerState;

/* One second-order section, transposed direct form II. */
typedef struct {
    double b0, b1, b2, a1, a2, z1, z2;
} Biquad;

/* The bilinear notch of quality `q` at `hz`, a second-order low-pass
 * section, and one sample through a section (tuner.c). */
Biquad biquadNotch(double rate, double hz, double q);
Biquad biquadOf(double rate, double hz, double q);
double biquadRun(Biquad *f, double x);

struct TunepitchTuner {
    TunepitchNaming naming;
    double a4;
    int transpose, flats;
    double transposeRatio; /* 2^(transpose / 12) */
    /* What the display tunes against (target.c), copies of what the
     * setters were given: a chosen target (0 for none), string mode (a
     * count of 0 for none), a scale with its mapping, the temperament
     * (tempered 0 when every offset is 0), the in-tune range, and since
     * when (in samples consumed) the shown note has stayed within it. */
    double chosenHz;
    TunepitchTuning tuning;
    int scaled, mapped, tempered;
    TunepitchScala scale;
    TunepitchKbm kbm;
    TunepitchTemperament temperament;
    /* targetShow once a setter above has been called, NULL before: the
     * display names plainly, and a program that never sets a target
     * links none of target.c's search or tuning.c. */
    int (*targetStep)(TunepitchTuner *t, double hz, double pitchHz, double equalCents);
    double inTuneCents;
    int inTuneRun; /* the note below has been within the range since inTuneSince */
    uint64_t inTuneSince;
    unsigned long inTuneNote;
    char inTuneTarget[TUNEPITCH_TUNER_NAME_SIZE];
    double rate;
    size_t hop, window, span; /* the detector's */
    /* STEADY_CENTS and WEAK_CENTS as ratios of periods, worked out once. */
    double steadyLimit, weakLimit;
    Detector *detector;
    Partial *partial; /* the low held note's fundamental partial */
    Biquad lowPass[LOW_PASS_SECTIONS];
    Biquad notch[3];
    int notched; /* the notches are on */
    /* They went, and what is left of the hum is still hum's (hum.c), read
     * this many analyses ago. */
    int humLeft, sinceHumLeft;
    /* The learned hum (hum.c): its partials (0 for one not read), its
     * level when learned, the current hop's energy into the notches and
     * what they took out, and the mean square taken out lately. */
    double humHz[3], humDb, humHop[2], humOut;
    /* Sums and sums of squares of the last three hops (the window) and of
     * the current one, in the band and unfiltered. */
    double hops[3][4], sums[4];
    float *ring, *frame;
    int64_t ringSum; /* of the ring's samples in units of 1 / RING_UNITS (tuner.c) */
    size_t ringAt, sinceAnalysis;
    uint64_t consumed;
    TrackerState state;
    /* The level and the floor (level.c). */
    double floorDb;
    double levels[RECENT]; /* the latest analyses' levels, levelsAt the next to write */
    int levelsAt;
    double soundPeakDb; /* the loudest since the sound rose out of the floor, from a dip or a note took over */
    int sinceRise;      /* analyses since a rise of ONSET_RISE_DB */
    int sinceOnset;     /* analyses since a rise of DECAY_ONSET_DB */
    int sincePitch;     /* analyses since the last that found a pitch */
    int sinceNoise;     /* analyses since unpitched sound at the floor's level */
    int silentRun;      /* analyses in a row under the onset's level with no note */
    int humRun;         /* analyses in a row that read mains hum (hum.c) */
    /* The held note (note.c). */
    char name[TUNEPITCH_TUNER_NAME_SIZE];
    double period; /* samples, of the latest analysis that followed it */
    int missing;   /* analyses in a row without it */
    double history[HISTORY];
    int historyCount, historyAt;
    /* Its level over at least STRIKE_PERIODS of its period, the loudest
     * since it began or was struck again, the least since, the analyses
     * since then, how many analyses more a re-attack may wait for the
     * note's own pitch, the median of its readings before the strike, and
     * the readings in a row near it since. */
    double strikes[RECENT];
    double peakDb, troughDb, lastPeriod, struckHz;
    double startDb, heldClarity; /* the held note's level when it showed, and its latest d' */
    int sinceStrike, reattackWait, reattackReads;
    unsigned long notes;
    /* The candidate for a new note (candidate.c), and its latest periods. */
    char candidate[TUNEPITCH_TUNER_NAME_SIZE];
    int agreeing;
    int candidateWeak, weakGap; /* its latest reading was weak; analyses since it with none */
    double candidatePeriods[STABLE_ANALYSES];
    TunepitchDisplay display;
};

/* What one analysis finds, step by step. */
typedef struct {
    double level;              /* dBFS (RMS) of the window in the band */
    double energy, fullEnergy; /* the window's about its mean, in the band and in all */
    int falling, rising;       /* the level, in a release or at a steep onset */
    int onsetLevel;            /* loud enough for a new note to show */
    DetectorPeriod found;
    int hum;                              /* the period is mains hum's */
    int nearMains;                        /* its frequency lies where mains hum's fundamental may */
    char name[TUNEPITCH_TUNER_NAME_SIZE]; /* of the period's pitch, "" for none */
    double hz, pitch;                     /* the period's frequency and its named pitch, 0 for none */
    int nearEdge;                         /* more than EDGE_CENTS from its pitch */
    int atEdge;                           /* within EDGE_HOLD_CENTS of its semitone's edge (note.c) */
} Analysis;

/* A note is held in these states. */
static inline int holding(const TunepitchTuner *t) { return t->state >= TRACKER_HELD; }

/* A count of analyses since an event: 0 when it happens, else one more,
 * up to `limit`. */
static inline int countSince(int since, int happened, int limit) {
    return happened ? 0 : since < limit ? since + 1 : limit;
}

/* The level in dBFS of a mean square. */
static inline double dbOf(double meanSquare) {
    return meanSquare > SILENCE_SQUARE ? 10.0 * log10(meanSquare) : SILENCE_DB;
}

/* level.c.  levelMeasure: the window's level and how it moves.
 * levelFindPeriod: the gates, then the detector's period.
 * levelFollowFloor: the noise floor, and the counts since pitch, noise
 * and silence. */
void levelMeasure(TunepitchTuner *t, Analysis *a);
void levelFindPeriod(TunepitchTuner *t, Analysis *a);
void levelFollowFloor(TunepitchTuner *t, const Analysis *a);
/* Whether the level has fallen DECAY_DB under the sound's peak with no
 * onset since: the rule that holds back a tail's pitch reads it. */
int levelInDecay(const TunepitchTuner *t, const Analysis *a);
/* A new note begins at the analysis's level: the floor goes under it,
 * and the decay is measured from it once it takes over from a note held
 * past its young analyses. */
void levelNoteBegins(TunepitchTuner *t, const Analysis *a);

/* hum.c.  humLearn: whether the period is mains hum (a->hum), and the
 * notches switched on once hum is steady with no note.  humHoldsBack: the
 * hum rule, hum read with no onset near.  humSetsFloor: hum read long
 * enough to be the room's floor. */
void humLearn(TunepitchTuner *t, Analysis *a);
int humHoldsBack(const TunepitchTuner *t, const Analysis *a);
int humSetsFloor(const TunepitchTuner *t);

/* candidate.c.  candidateLimits: the steady ratios, once at creation.
 * candidateForget: no candidate.  candidateWeigh: the analysis's name
 * joins the candidate, starts a new one or, with none, ends it.
 * candidateShows: whether it shows now, as many analyses agreeing as its
 * count needs and no rule holding it back. */
void candidateLimits(TunepitchTuner *t);
void candidateForget(TunepitchTuner *t);
void candidateWeigh(TunepitchTuner *t, const Analysis *a);
int candidateShows(const TunepitchTuner *t, const Analysis *a);

/* note.c.  noteNameOf and notePitchOf: the library's name (at most
 * NAME_SIZE bytes with its NUL) and pitch of `hz` at the reference, 0 for
 * none.  noteNamePeriod: the analysis's frequency, name and pitch.
 * noteFollowStrike: the held note's level, peak and re-attack.  noteTick:
 * a re-attack's wait runs down.  noteYoungForOctaves: early enough that a
 * held period may give way to its half.  noteReadsHeld: the analysis
 * names the held note.  noteHold, noteBegin, noteEnd: the held note read
 * again, a new one, none.  noteMissed: one more analysis without it,
 * and whether it has ended.  noteShow: the display after the analysis. */
void noteNameOf(const TunepitchTuner *t, double hz, char name[TUNEPITCH_TUNER_NAME_SIZE]);
double notePitchOf(const TunepitchTuner *t, double hz);
void noteNamePeriod(const TunepitchTuner *t, Analysis *a);
void noteFollowStrike(TunepitchTuner *t);
void noteTick(TunepitchTuner *t);
int noteYoungForOctaves(const TunepitchTuner *t);
int noteReadsHeld(const TunepitchTuner *t, const Analysis *a);
void noteHold(TunepitchTuner *t, const Analysis *a);
void noteBegin(TunepitchTuner *t, const Analysis *a);
int noteMissed(TunepitchTuner *t);
void noteEnd(TunepitchTuner *t);
void noteShow(TunepitchTuner *t, double level);
/* noteWrite: the written name of any MIDI number (letter, sharp or flat
 * as set, octave floor(midi / 12) - 1: 9 is A-1, -3 is A-2), also where
 * the library names none. */
void noteWrite(const TunepitchTuner *t, int midi, char name[TUNEPITCH_TUNER_NAME_SIZE]);

/* target.c.  targetShow: the display's target, cents, string and degree
 * for the held note shown at `hz` (sounding), its name and MIDI note
 * already in the display, whose equal-tempered pitch is `pitchHz`
 * (sounding) and the cents from it `equalCents`; returns 0 when it is
 * beyond the chosen target's octave, so that no note shows.
 * targetFollowInTune: the in-tune mark after the display is filled. */
int targetShow(TunepitchTuner *t, double hz, double pitchHz, double equalCents);
void targetFollowInTune(TunepitchTuner *t);

#endif /* TUNEPITCH_ENGINE_TRACKER_H */
