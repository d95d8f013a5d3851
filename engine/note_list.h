/* SPDX-License-Identifier: MIT */
/*
 * The notes a tuner lists, one row per note when it ends, from the
 * engine's display after each analysis: the rule tunepitch-tune --list
 * and the Python package's notes() both list by.  A note starts where a
 * sounding display's name differs from the listed note's, or the engine
 * counts a new note under the same name (the held note struck again); it
 * ends there or where the display stops sounding.
 *
 * Threads: a list is used by one thread at a time; separate lists are
 * independent.  No call allocates, locks or makes a system call.
 */
#ifndef TUNEPITCH_NOTE_LIST_H
#define TUNEPITCH_NOTE_LIST_H

#include <stddef.h>

#include "tunepitch_tuner.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most analyses a note keeps for its medians: over 6 minutes at 44.1 kHz. */
#define TUNEPITCH_NOTE_LIST_MAX_ANALYSES 65536

/* A listed note: its onset's time (s), name and MIDI note, the medians of
 * its Hz and cents (the mean of the middle two of an even count) over its
 * first MAX_ANALYSES analyses, and its loudest analysis's level (dBFS). */
typedef struct {
    double time, hz, cents, level;
    char name[TUNEPITCH_TUNER_NAME_SIZE];
    int midiNote;
} TunepitchListedNote;

/* The note being listed.  Owned by the caller; all zeros is an empty
 * list (it is about 1 MB: static or on the heap, not on a stack). */
typedef struct {
    int sounding;
    unsigned long notes;
    TunepitchListedNote note; /* name, midiNote, time and level so far */
    double hz[TUNEPITCH_NOTE_LIST_MAX_ANALYSES], cents[TUNEPITCH_NOTE_LIST_MAX_ANALYSES];
    size_t heard;
} TunepitchNoteList;

/* Whether the display `d` starts a new note in `list`; changes nothing. */
int tunepitchNoteListStarts(const TunepitchNoteList *list, const TunepitchDisplay *d);

/* Takes the display after an analysis.  Returns 1 with the row in `*row`
 * where it ends a note, else 0 and leaves `*row` alone.  `d` is read
 * during the call only.  Sorts the note's analyses in place at its end
 * (O(n log n) in the analyses kept). */
int tunepitchNoteListShow(TunepitchNoteList *list, const TunepitchDisplay *d, TunepitchListedNote *row);

/* Ends the note still sounding at the end of the input: returns 1 with its
 * row in `*row`, or 0 with none.  The list is then empty, ready for more. */
int tunepitchNoteListEnd(TunepitchNoteList *list, TunepitchListedNote *row);

#ifdef __cplusplus
}
#endif

#endif /* TUNEPITCH_NOTE_LIST_H */
