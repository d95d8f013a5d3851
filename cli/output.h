/* SPDX-License-Identifier: MIT */
/*
 * What the engine's display shows, written three ways: a meter line
 * redrawn on a terminal, one line per note when it ends (--list), or one
 * line per change of the display (--trace); the last two also as JSON.
 */
#ifndef TUNEPITCH_TUNE_OUTPUT_H
#define TUNEPITCH_TUNE_OUTPUT_H

#include <stddef.h>

#include "note_list.h"
#include "tunepitch_tuner.h"

enum OutputMode { METER, LIST, TRACE };

typedef struct {
    enum OutputMode mode;
    int json;
    int live;               /* rows are flushed as written: the input is a device or a pipe, heard as it sounds */
    TunepitchNoteList list; /* the note being listed, kept in every mode: --trace counts its strokes */
    /* The listed note's target, as its latest analysis showed it, and
     * whether the in-tune mark showed during it. */
    TunepitchDisplay latest;
    int noteInTune;
    char last[160]; /* the display's latest line, drawn or traced */
    int drawn;      /* a meter line is on the terminal */
} Output;

/* Writes what the display `d` changes in `o`'s mode: a note that ends is
 * listed, a changed meter line redrawn, a changed trace line written.
 * `o` starts zeroed but for mode and json (it is large: keep it static).
 * Writes fail as emit() does.  One thread. */
void outputDisplay(Output *o, const TunepitchDisplay *d);

/* A needle from -50 to +50 cents, 5 cents a cell, '|' at 0 and '*' at
 * `cents` (at an end beyond them), as text. */
#define OUTPUT_NEEDLE_SIZE 22
void outputNeedle(double cents, char meter[OUTPUT_NEEDLE_SIZE]);

/* The one-note meter's line of `d`: name, Hz, cents and needle, then the
 * target where it is not the note shown, the string and the mark; "-"
 * while nothing sounds. */
void outputMeterLine(const TunepitchDisplay *d, char *line, size_t size);

/* The name of MIDI note `midi` (0 to 127) with sharps or flats, as the
 * engine spells it ("C#4", "Db4", "C-1"). */
void noteName(int midi, int flats, char name[TUNEPITCH_TUNER_NAME_SIZE]);

/* --list-instruments: a line per tuning of the engine's table, in its
 * order: instrument, tuning, strings thickest first.  Writes fail as
 * emit() does. */
void listInstruments(int flats);

/* Lists the note still sounding, ends the meter's line and closes standard
 * output, checked. */
void outputFinish(Output *o);

#endif
