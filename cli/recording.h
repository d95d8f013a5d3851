/* SPDX-License-Identifier: MIT */
/*
 * The inputs that are not devices: a recording through libsndfile,
 * checked against its own header before anything else is set up (its rate
 * decides the tuner's), and raw 16-bit PCM on standard input.
 */
#ifndef TUNEPITCH_TUNE_RECORDING_H
#define TUNEPITCH_TUNE_RECORDING_H

#include <sndfile.h>

#include "feed.h"
#include "header.h"

typedef struct {
    const char *path;
    SNDFILE *file;
    SF_INFO info;
    Header header;  /* of a regular file; format NULL otherwise */
    long long size; /* of a regular file, or -1 */
} Recording;

/* Opens the recording at `path` for reading, or ends the program with
 * fail() and a message that says what is wrong with the file in the
 * tool's own words (libsndfile's text after it where it helps): missing,
 * a directory, truncated, a header out of range, a format a pipe cannot
 * carry, a rate the engine does not take.  Needs tuneCatchInterrupts()
 * first: a header walk stops on Ctrl-C.  Main thread. */
Recording openRecording(const char *path);

/* Tunes every frame of `r` (its channel `channel` from 1, or the mix with
 * 0) until its end or tuneInterrupted, then closes it.  A file that ends
 * short of its frames, that libsndfile cannot decode further, or whose
 * every sample is NaN or infinite ends the program with fail(). */
void tuneRecording(Recording *r, int channel, Tuning *t);

/* Tunes raw 16-bit little-endian PCM of `channels` from descriptor 0
 * until its end or tuneInterrupted.  Fails for an input that cannot be
 * read, that ends inside a frame, or that holds no frame at all (`closed`:
 * descriptor 0 was closed when the program started). */
void tuneStandardInput(int channels, int channel, int closed, Tuning *t);

#endif
