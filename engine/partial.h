/* SPDX-License-Identifier: MIT */
/*
 * The fundamental partial of a low held note.  A low string's upper
 * partials are stretched (f_n = n f0 sqrt(1 + B n^2)), and they pull the
 * detector's period sharp of the string; this reads the string's own
 * frequency from the phase advance of a single-frequency DFT at the
 * period's frequency, over a history longer than the detector's span.
 */
#ifndef TUNEPITCH_ENGINE_PARTIAL_H
#define TUNEPITCH_ENGINE_PARTIAL_H

#include <stddef.h>

typedef struct Partial Partial;

/* A reader for a rate from TUNEPITCH_TUNER_MIN_RATE to _MAX_RATE; NULL if memory runs out.  The
 * only call that allocates. */
Partial *partialCreate(double rate);
void partialDestroy(Partial *p);
void partialReset(Partial *p);

/* The newest `count` samples (at most `size`) of a ring of `size` that
 * ends before index `end`, joined to the history.  Allocates nothing;
 * neither does partialFollow. */
void partialFeed(Partial *p, const float *ring, size_t size, size_t end, size_t count);

/* The frequency to show for a held note read as `hz` (0 for none), the
 * `note`th since creation: its fundamental partial, once the note is low,
 * held long enough and its partial strong and near `hz`, else `hz`. */
double partialFollow(Partial *p, double hz, unsigned long note);

/* The frequency of the steady partial near `hz` over the newest `seconds`
 * of the history (a sound that has held that long: mains hum), read
 * through DFTs of WINDOW_PERIODS periods of `base` Hz (its fundamental's,
 * so that the neighbouring partials lie outside their main lobe); 0 where
 * the history is too short or the partial too weak, off its line or
 * fading.  Allocates nothing. */
double partialSteady(Partial *p, double hz, double base, double seconds);

/* The power at `hz`, 2 `hz`, ... `count` `hz` over the latest `periods`
 * of its periods (all the history at most), under a Hann window, each a
 * share of the window's power, into `power`.  Returns how many of them
 * lie in the history's band (the rest are 0).  Allocates nothing. */
int partialHarmonics(const Partial *p, double hz, double periods, int count, double *power);

#endif /* TUNEPITCH_ENGINE_PARTIAL_H */
