/* SPDX-License-Identifier: MIT */
/*
 * The header of a recording read by hand, for what libsndfile does not
 * say: where the audio is declared to end (libsndfile reads what there is
 * of a cut file and reports the frames it found), and the declared rate,
 * channels and start that explain why libsndfile refused a file.  Five
 * formats: WAV (RIFF, RIFX and RF64), Wave64, AIFF (and AIFF-C) and AU.
 */
#ifndef TUNEPITCH_TUNE_HEADER_H
#define TUNEPITCH_TUNE_HEADER_H

#include <signal.h>

typedef struct {
    /* "WAV", "RF64", "Wave64", "AIFF" or "AU"; NULL for another format,
     * and then nothing below is known. */
    const char *format;
    /* As declared, or -1 where the header holds none: a sample rate in Hz
     * (an AIFF's may be a fraction or 0), and a count of channels. */
    double rate;
    long long channels;
    /* The bytes where the audio starts and ends, each ULLONG_MAX where the
     * sum would pass it.  `ends` is 0 where the header says nothing usable
     * about the end (a streamed header's 0 or all-ones size, no audio
     * found); `chunk` is 1 where the end is rather that of a chunk before
     * the audio that runs past the file, so that the audio is not reached. */
    unsigned long long start, end;
    int ends, chunk;
    /* The chunk of the audio (WAV's and Wave64's data, AIFF's SSND) was
     * found; an AU has no chunks, and always 1. */
    int audio;
} Header;

/* Reads the header of the file at descriptor `fd`, `size` bytes long,
 * with pread (the descriptor's offset does not move).  The walk over a
 * container's chunks takes at least 8 bytes a step, ends at the end of
 * the file and stops early once `*stop` is non-zero (a signal handler's
 * flag), saying then as much as it found.  Never fails: what cannot be read
 * is not known.  Any thread, on a descriptor no other thread reads. */
Header readHeader(int fd, unsigned long long size, const volatile sig_atomic_t *stop);

#endif
