/* SPDX-License-Identifier: MIT */
/*
 * The engine and the output one input feeds: every source (a recording,
 * standard input, a capture device) reduces its frames to mono and hands
 * them here.
 */
#ifndef TUNEPITCH_TUNE_FEED_H
#define TUNEPITCH_TUNE_FEED_H

#include <stddef.h>

#include "output.h"
#include "strum_output.h"
#include "tunepitch_tuner.h"

/* The widest input this program reads: a multichannel interface's frames
 * fit its buffers. */
#define MAX_CHANNELS 64
/* Frames read from a file or a pipe at a time. */
#define BLOCK 4096

typedef struct {
    TunepitchTuner *tuner;
    Output *output;
    TunepitchStrum *strum; /* with --strum, fed instead of the tuner */
    StrumOutput *strumOutput;
} Tuning;

/* Feeds `count` mono samples to the tuner (or strum mode) in pieces of at
 * most a hop, so that the output is given every analysis.  One thread. */
void tuningFeed(Tuning *t, const float *mono, size_t count);

/* `count` interleaved frames of `channels` reduced to mono: channel
 * `channel` (from 1), or with `channel` 0 their mix. */
void toMono(const float *frames, size_t count, int channels, int channel, float *mono);

#endif
