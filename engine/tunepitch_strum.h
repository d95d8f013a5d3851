/* SPDX-License-Identifier: MIT */
/*
 * Strum mode: every string of an instrument read at once, each against
 * its own target.  Strum the open strings and it shows which are out;
 * pluck one alone and it says so, for a front end to switch to the
 * one-note display (tunepitch_tuner.h) by itself.  It knows the tuning,
 * so it looks for each string's fundamental within a semitone of that
 * string's target (docs/tuner.md, "Strum mode").
 *
 * Threads: a reader is used by one thread at a time; separate readers
 * are independent.  Only tunepitchStrumCreate and tunepitchStrumDestroy
 * allocate or free; every other call does no allocation, locking, I/O or
 * system call, so tunepitchStrumProcess may run on an audio thread.
 */
#ifndef TUNEPITCH_STRUM_H
#define TUNEPITCH_STRUM_H

#include <stddef.h>

#include "tuning.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a front end shows: all strings, or the one-note display. */
typedef enum {
    TUNEPITCH_STRUM_AUTO, /* all strings after a strum, one note after a string plucked alone */
    TUNEPITCH_STRUM_ONE,  /* forced: always the one-note display */
    TUNEPITCH_STRUM_ALL   /* forced: always all strings */
} TunepitchStrumMode;

/* One string's reading. */
typedef struct {
    int string;      /* as players count: 1 for the last written */
    int note;        /* its target, MIDI */
    double targetHz; /* equal-tempered at the reference */
    int sounding;    /* 1 while its fundamental is heard; else hz and cents are 0 */
    double hz;       /* its fundamental partial */
    double cents;    /* against the target, -100 to +100 */
    double level;    /* dBFS of its fundamental's amplitude; -120 when not sounding */
} TunepitchStrumString;

/* What strum mode shows after the latest analysis. */
typedef struct {
    int count;            /* strings of the tuning */
    int strummed;         /* 1 when the latest onset set two or more strings sounding, 0 for one alone or none */
    int showAll;          /* 1 when a front end shows every string: strummed under AUTO, or forced */
    int sounding;         /* strings sounding now */
    unsigned long strums; /* onsets since creation or reset that set any string sounding */
    double time;          /* seconds of audio up to the end of the latest analysis */
    double onset;         /* seconds of audio up to the latest onset, 0 before the first */
    TunepitchStrumString strings[TUNEPITCH_TUNING_MAX_STRINGS]; /* as written, thickest first */
} TunepitchStrumDisplay;

typedef struct TunepitchStrum TunepitchStrum;

/* The targets a reader takes, MIDI: A0 to E6. */
#define TUNEPITCH_STRUM_LOWEST_NOTE 21
#define TUNEPITCH_STRUM_HIGHEST_NOTE 88

/* A reader for a sample rate (TUNEPITCH_TUNER_MIN_RATE to _MAX_RATE Hz) and a
 * tuning of 1 to TUNEPITCH_TUNING_MAX_STRINGS strings, each from
 * TUNEPITCH_STRUM_LOWEST_NOTE to _HIGHEST_NOTE, at A4 = 440 Hz in mode
 * AUTO; NULL for anything else or when memory runs out.  `tuning` is copied.  Every page it allocates
 * is written before it returns, so no later call faults one in. */
TunepitchStrum *tunepitchStrumCreate(double sampleRate, const TunepitchTuning *tuning);
void tunepitchStrumDestroy(TunepitchStrum *strum);

/* Forgets all audio, as at creation; keeps the reference and the mode. */
void tunepitchStrumReset(TunepitchStrum *strum);

/* The reference A4 in Hz, TUNEPITCH_TUNER_MIN_A4 to _MAX_A4; returns 0 and
 * keeps the current one for any other value (NaN included). */
int tunepitchStrumSetReference(TunepitchStrum *strum, double a4);

/* AUTO, ONE or ALL; returns 0 and keeps the current mode for any other
 * value. */
int tunepitchStrumSetMode(TunepitchStrum *strum, int mode);

/* Samples between analyses at this reader's rate (the tuner's hop). */
size_t tunepitchStrumHop(const TunepitchStrum *strum);

/* Feeds `count` mono samples (full scale +-1; NaN and infinities count as
 * silence); returns how many analyses they completed.  Any count from 0
 * up. */
unsigned tunepitchStrumProcess(TunepitchStrum *strum, const float *samples, size_t count);

/* The display after the latest analysis; valid until the next call on the
 * reader. */
const TunepitchStrumDisplay *tunepitchStrumDisplay(const TunepitchStrum *strum);

#ifdef __cplusplus
}
#endif

#endif /* TUNEPITCH_STRUM_H */
