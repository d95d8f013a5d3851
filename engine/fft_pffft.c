/* SPDX-License-Identifier: MIT */
/* The correlation by PFFFT (BSD-style licence): its transforms in their
 * own order, which a product of spectra does not need undone, and b
 * reversed in time so that PFFFT's convolution gives the correlation. */
#include "fft.h"

#include <pffft.h>
#include <stdlib.h>
#include <string.h>

#include "engine_memory.h"

struct TunepitchFft {
    PFFFT_Setup *setup;
    size_t size;
    float *a, *b, *product, *work; /* size each, aligned for SIMD */
};

/* PFFFT's real transforms take multiples of 32 whose other factors are 2, 3
 * and 5 (32 * 80 = 2560 points for the 2533 samples of a span at 44.1 kHz). */
size_t tunepitchFftSize(size_t n) {
    for (size_t m = (n + 31) / 32;; ++m) {
        size_t rest = m == 0 ? 1 : m;
        while (rest % 2 == 0) rest /= 2;
        while (rest % 3 == 0) rest /= 3;
        while (rest % 5 == 0) rest /= 5;
        if (rest == 1 && m > 0) return 32 * m;
    }
}

/* Aligned for SIMD by the C library, not pffft_aligned_malloc: only
 * PFFFT's setup may reach PFFFT's allocator (cmake/fft/pffft_unit.c).
 * Written at once, as every block of the engine (engine_memory.h). */
static float *alignedFloats(size_t size) {
    enum { ALIGNMENT = 64 };
    const size_t bytes = (size * sizeof(float) + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    return engineTouched(aligned_alloc(ALIGNMENT, bytes), bytes);
}

TunepitchFft *tunepitchFftCreate(size_t size) {
    TunepitchFft *fft = engineCalloc(1, sizeof *fft);
    if (!fft) return NULL;
    fft->size = size;
    fft->setup = pffft_new_setup((int)size, PFFFT_REAL);
    fft->a = alignedFloats(size);
    fft->b = alignedFloats(size);
    fft->product = alignedFloats(size);
    fft->work = alignedFloats(size);
    if (!fft->setup || !fft->a || !fft->b || !fft->product || !fft->work) {
        tunepitchFftDestroy(fft);
        return NULL;
    }
    return fft;
}

void tunepitchFftDestroy(TunepitchFft *fft) {
    if (!fft) return;
    if (fft->setup) pffft_destroy_setup(fft->setup);
    free(fft->a);
    free(fft->b);
    free(fft->product);
    free(fft->work);
    free(fft);
}

void tunepitchFftCorrelate(TunepitchFft *fft, const float *a, const float *b, float *out) {
    const size_t N = fft->size;
    /* sum of a[j] b[j - tau] is the convolution of a with b[-j]. */
    memcpy(fft->a, a, N * sizeof *a);
    fft->b[0] = b[0];
    for (size_t j = 1; j < N; ++j) fft->b[j] = b[N - j];
    pffft_transform(fft->setup, fft->a, fft->a, fft->work, PFFFT_FORWARD);
    pffft_transform(fft->setup, fft->b, fft->b, fft->work, PFFFT_FORWARD);
    memset(fft->product, 0, N * sizeof *fft->product);
    pffft_zconvolve_accumulate(fft->setup, fft->a, fft->b, fft->product, 1.0f / (float)N);
    pffft_transform(fft->setup, fft->product, fft->product, fft->work, PFFFT_BACKWARD);
    memcpy(out, fft->product, N * sizeof *out);
}
