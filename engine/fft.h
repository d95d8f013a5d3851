/* SPDX-License-Identifier: MIT */
/*
 * The engine's one use of an FFT: the circular cross-correlation of two
 * real frames.  One file implements it for each FFT the build can use
 * (fft_pffft.c, fft_kissfft.c); nothing else in the engine sees the FFT.
 */
#ifndef TUNEPITCH_ENGINE_FFT_H
#define TUNEPITCH_ENGINE_FFT_H

#include <stddef.h>

typedef struct TunepitchFft TunepitchFft;

/* The least size at or above n that this FFT transforms, and fast. */
size_t tunepitchFftSize(size_t n);

/* A transform of `size` points (a value of tunepitchFftSize), with all it
 * needs to correlate; NULL if memory runs out.  The only place that
 * allocates. */
TunepitchFft *tunepitchFftCreate(size_t size);
void tunepitchFftDestroy(TunepitchFft *fft);

/* out[tau] = sum over j of a[j] b[(j - tau) mod size], for every tau in
 * [0, size): `size` floats each.  Allocates nothing and never prints or
 * stops the program. */
void tunepitchFftCorrelate(TunepitchFft *fft, const float *a, const float *b, float *out);

#endif /* TUNEPITCH_ENGINE_FFT_H */
