/* SPDX-License-Identifier: MIT */
/*
 * The engine's one use of an FFT: the circular convolution of two real
 * frames that the FFT owns, so that the caller writes its samples where
 * the transform reads them and reads the result where it was made: no
 * copy on either side.  One file implements it for each FFT the build can
 * use (fft_pffft.c, fft_kissfft.c); nothing else in the engine sees the
 * FFT.
 */
#ifndef TUNEPITCH_ENGINE_FFT_H
#define TUNEPITCH_ENGINE_FFT_H

#include <stddef.h>

typedef struct TunepitchFft TunepitchFft;

/* The least size at or above n that this FFT transforms, and fast. */
size_t tunepitchFftSize(size_t n);

/* A transform of `size` points (a value of tunepitchFftSize), with all it
 * needs to convolve; NULL if memory runs out.  The only place that
 * allocates. */
TunepitchFft *tunepitchFftCreate(size_t size);
void tunepitchFftDestroy(TunepitchFft *fft);

/* Frame 0 or 1: `size` floats, zero at create, that only the caller
 * writes: a transform reads them and leaves them as they are, so padding
 * written once stays.  Valid until destroy. */
float *tunepitchFftFrame(TunepitchFft *fft, int which);

/* out[n] = sum over j of frame0[j] frame1[(n - j) mod size], for every n
 * in [0, size): a pointer to `size` floats, valid until the next call or
 * destroy.  Allocates nothing and never prints or stops the program. */
const float *tunepitchFftConvolve(TunepitchFft *fft);

#endif /* TUNEPITCH_ENGINE_FFT_H */
