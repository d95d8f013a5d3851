/* SPDX-License-Identifier: MIT */
/*
 * The tuner engine: mono samples in, what a tuner shows out.  It detects
 * the pitch of the newest audio about every 5.8 ms, follows one note at a
 * time (no octave flips while a note decays, no names in silence, noise,
 * onsets or releases) and names it with the library's snapping functions
 * at a chosen reference pitch.  The command-line tuner, the web page and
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

#ifdef __cplusplus
extern "C" {
#endif

/* The two library functions the tuner names with; a host passes the ones
 * it linked or loaded (convertApproxFreqToPitchFreq and
 * convertApproxFreqToPitchString). */
typedef struct {
    double (*approxFreqToPitchFreq)(double frequency);
    char *(*approxFreqToPitchString)(double frequency);
} TunepitchNaming;

/* What the display shows after the latest analysis. */
typedef struct {
    int sounding;     /* 1 while a note is held, else 0 and the fields below are empty */
    char name[8];     /* "A4", "C#5"; "" with no note */
    int midiNote;     /* 69 for A4; -1 with no note */
    double frequency; /* Hz measured, the median of the latest analyses; 0 with no note */
    double cents;     /* from the note's pitch at the reference, -50 to +50; 0 with no note */
    double level;     /* dBFS (RMS) of the newest analysis window, -120 for digital silence */
    double time;      /* seconds of audio up to the end of the latest analysis */
    unsigned long analyses;
} TunepitchDisplay;

typedef struct TunepitchTuner TunepitchTuner;

/* A tuner for a sample rate (8000 to 192000 Hz) at A4 = 440 Hz; NULL if
 * the rate is out of range, `naming` or one of its functions is NULL, or
 * memory runs out.  `naming` is copied. */
TunepitchTuner *tunepitchTunerCreate(double sampleRate, const TunepitchNaming *naming);
void tunepitchTunerDestroy(TunepitchTuner *tuner);

/* Forgets all audio and any note, as at creation; keeps the reference. */
void tunepitchTunerReset(TunepitchTuner *tuner);

/* The reference pitch A4 in Hz, 415 to 466; returns 0 and keeps the
 * current one for any other value. */
int tunepitchTunerSetReference(TunepitchTuner *tuner, double a4);

/* Samples between analyses at this tuner's rate (256 at 44.1 and 48 kHz). */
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
