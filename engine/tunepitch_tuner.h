/* SPDX-License-Identifier: MIT */
/*
 * The tuner engine: mono samples in, what a tuner shows out.  It detects
 * the pitch of the newest audio once a hop (tunepitchTunerHop), follows
 * one note at a time (no octave flips while a note decays, no names in
 * silence, noise, onsets or releases) and names it with the library's
 * snapping functions at a chosen reference pitch.  The command-line tuner, the web page and
 * the LV2 plugin all show what it gives.
 *
 * Threads: a tuner is used by one thread at a time; separate tuners are
 * independent.  Only tunepitchTunerCreate and tunepitchTunerDestroy
 * allocate or free; every other call does no allocation, locking, I/O or
 * system call, so tunepitchTunerProcess may run on an audio thread.
 */
#ifndef TUNEPITCH_TUNER_H
#define TUNEPITCH_TUNER_H

#include <stddef.h>

#include "tuning.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The ranges every front end offers, stated once here. */
#define TUNEPITCH_TUNER_MIN_RATE 8000
#define TUNEPITCH_TUNER_MAX_RATE 384000
#define TUNEPITCH_TUNER_MIN_A4 415.0
#define TUNEPITCH_TUNER_MAX_A4 466.0
#define TUNEPITCH_TUNER_MIN_TRANSPOSE (-24)
#define TUNEPITCH_TUNER_MAX_TRANSPOSE 24
/* A chosen target's sounding frequency, in Hz. */
#define TUNEPITCH_TUNER_MIN_TARGET_HZ 1.0
#define TUNEPITCH_TUNER_MAX_TARGET_HZ 20000.0
/* The in-tune mark: cents either side of the target (default, and the
 * widest a front end offers), held this long before it shows. */
#define TUNEPITCH_TUNER_IN_TUNE_CENTS 1.0
#define TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS 10.0
#define TUNEPITCH_TUNER_IN_TUNE_SECONDS 0.3
/* The library snaps at the midpoint in Hz between two pitches, so the
 * cents from the named pitch run from 1200 log2((1 + 2^(1/12)) / 2) - 100
 * to that plus 100, not +-50; the display never leaves these bounds. */
#define TUNEPITCH_TUNER_MIN_CENTS (-49.28)
#define TUNEPITCH_TUNER_MAX_CENTS 50.73
/* Bytes of a displayed name with its NUL ("C#-1", "Bb10"). */
#define TUNEPITCH_TUNER_NAME_SIZE 8

/* The two library functions the tuner names with; a host passes the ones
 * it linked or loaded (convertApproxFreqToPitchFreq and
 * convertApproxFreqToPitchString). */
typedef struct {
    double (*approxFreqToPitchFreq)(double frequency);
    char *(*approxFreqToPitchString)(double frequency);
} TunepitchNaming;

/* What the display shows after the latest analysis. */
typedef struct {
    int sounding; /* 1 while a note is held, else 0 and the fields below are empty */
    /* The written note: the sounding pitch moved by the transposition and
     * spelt with sharps or flats as set; name and midiNote always agree.
     * Written under C0, where the library names nothing, the name comes
     * from the MIDI number (octave floor(midi / 12) - 1): A0 at -12 is A-1,
     * MIDI 9; at -24 it is A-2, MIDI -3.  So while `sounding`, the name is
     * never empty and midiNote may lie outside 0 to 127 (from -5 to 135 for
     * the tones the engine names), -1 included (B-2): test `sounding`, not
     * midiNote, for a note. */
    char name[TUNEPITCH_TUNER_NAME_SIZE]; /* "A4", "C#5", "Db5", "A-1"; "" with no note */
    int midiNote;                         /* 69 for A4; -1 with no note */
    double frequency; /* Hz measured (sounding, not transposed), the median of the latest analyses; 0 with no note */
    /* Cents against `targetHz`: the named note's pitch in the temperament
     * (MIN_CENTS to MAX_CENTS above when it is equal and nothing else is
     * set); in string mode the nearest string's, however far; with a
     * scale, the nearest degree's; with a chosen target, that one's (-1200
     * to +1200).  0 with no note. */
    double cents;
    /* What the cents are against, in the written (transposed) spelling:
     * the named note, the nearest string's note, or the name nearest the
     * chosen target or the nearest scale degree (a scale that is not
     * twelve notes tells its degrees apart by `degree`).  "" with no note. */
    char target[TUNEPITCH_TUNER_NAME_SIZE];
    double targetHz; /* sounding Hz of the target; 0 with no note */
    int string;      /* string mode's string as players count (1 the last written, tuning.h), else 0 */
    int degree;      /* with a scale (and no target or tuning), its nearest degree (0 to count - 1), else -1 */
    /* 1 once |cents| has stayed within the in-tune range for IN_TUNE_SECONDS
     * of this note against this target, else 0: a new note (`notes`), a new
     * target or a reading out of the range starts the hold again. */
    int inTune;
    double level; /* dBFS (RMS) of the newest analysis window, -120 for digital silence */
    double time;  /* seconds of audio up to the end of the latest analysis */
    unsigned long analyses;
    /* Notes begun since creation or reset; it also counts the held note
     * struck again (a rise in level after a dip), so a change of it with
     * the same name is a new note. */
    unsigned long notes;
} TunepitchDisplay;

typedef struct TunepitchTuner TunepitchTuner;

/* A tuner for a sample rate (MIN_RATE to MAX_RATE Hz) at A4 = 440 Hz; NULL if
 * the rate is out of range, `naming` or one of its functions is NULL, or
 * memory runs out.  `naming` is copied.  Every page it allocates is
 * written before it returns, so no later call faults one in. */
TunepitchTuner *tunepitchTunerCreate(double sampleRate, const TunepitchNaming *naming);
void tunepitchTunerDestroy(TunepitchTuner *tuner);

/* Forgets all audio and any note, as at creation; keeps the reference and
 * every other setting. */
void tunepitchTunerReset(TunepitchTuner *tuner);

/* The reference pitch A4 in Hz, MIN_A4 to MAX_A4; returns 0 and keeps the
 * current one for any other value (NaN included). */
int tunepitchTunerSetReference(TunepitchTuner *tuner, double a4);

/* The display's transposition in semitones, MIN_TRANSPOSE to
 * MAX_TRANSPOSE: the written pitch of a transposing instrument is the
 * sounding one plus this (+2 for B-flat, +9 for E-flat, +7 for F).
 * Returns 0 and keeps the current one for any other value.  Default 0. */
int tunepitchTunerSetTranspose(TunepitchTuner *tuner, int semitones);

/* Names with flats (Bb) instead of sharps (A#) when `flats` is non-zero.
 * Default sharps. */
void tunepitchTunerSetFlats(TunepitchTuner *tuner, int flats);

/* What the display tunes against: a chosen target if set, else the
 * nearest string if a tuning is set, else the nearest degree if a scale is
 * set, else the named note in the temperament.  Each setter copies what it
 * is given, so the caller's structs may go at once; each is real-time (a
 * copy, no allocation or system call) and takes effect from the next
 * analysis.  Notes and frequencies are sounding ones; the display writes
 * the target's name transposed.
 *
 * String mode: the nearest of `tuning`'s strings, in the temperament (NULL
 * or a count of 0 ends string mode).  Returns 0, keeping the current one,
 * for a tuning with a note outside MIDI or a count outside 0 to
 * TUNEPITCH_TUNING_MAX_STRINGS. */
int tunepitchTunerSetTuning(TunepitchTuner *tuner, const TunepitchTuning *tuning);

/* A chosen target in sounding Hz (0 ends it); it wins over string mode.
 * Readings more than an octave away from it show no note.  Returns 0,
 * keeping the current one, for a value that is negative, not finite or
 * outside MIN_TARGET_HZ to MAX_TARGET_HZ. */
int tunepitchTunerSetTarget(TunepitchTuner *tuner, double hz);

/* Offsets from equal temperament by sounding pitch class (NULL for
 * equal): targets and cents come from it, names stay the nearest
 * equal-tempered ones; all offsets 0 leave the display exactly as equal
 * does.  Returns 0, keeping the current one, for an offset that is not
 * finite or beyond +-100 c. */
int tunepitchTunerSetTemperament(TunepitchTuner *tuner, const TunepitchTemperament *temperament);

/* A Scala scale with an optional keyboard mapping (`kbm` NULL for the
 * default one), parsed by the caller off the audio thread
 * (tunepitchScalaParse, tunepitchKbmParse); `scale` NULL ends it.  With a
 * scale the target is its nearest degree and it wins over the
 * temperament.  Returns 0, keeping the current one, for a scale with no
 * degrees, more than TUNEPITCH_SCALA_MAX_DEGREES, a pitch that is not
 * finite or a period not above 0, or a mapping whose size, keys or
 * frequency the parser would refuse. */
int tunepitchTunerSetScale(TunepitchTuner *tuner, const TunepitchScala *scale, const TunepitchKbm *kbm);

/* The in-tune mark's range in cents either side of the target, above 0 to
 * MAX_IN_TUNE_CENTS.  Returns 0 and keeps the current one for any other
 * value.  Default IN_TUNE_CENTS. */
int tunepitchTunerSetInTune(TunepitchTuner *tuner, double cents);

/* Samples between analyses at this tuner's rate (the detector's hop, the
 * one source of it for feeding and for timing analyses). */
size_t tunepitchTunerHop(const TunepitchTuner *tuner);

/* Feeds `count` mono samples (full scale +-1; NaN and infinities count as
 * silence) and returns how many analyses they completed; the display is
 * the one after the last.  Feed at most tunepitchTunerHop() samples a call
 * to see every analysis.  Any count from 0 up. */
unsigned tunepitchTunerProcess(TunepitchTuner *tuner, const float *samples, size_t count);

/* The display after the latest analysis; valid until the next call on the
 * tuner. */
const TunepitchDisplay *tunepitchTunerDisplay(const TunepitchTuner *tuner);

#ifdef __cplusplus
}
#endif

#endif /* TUNEPITCH_TUNER_H */
