/* SPDX-License-Identifier: MIT */
/* The convolution by PFFFT (BSD-style licence): its transforms in their
 * own order, which a product of spectra does not need undone.  The
 * forward transforms read the frames out of place, so the frames keep
 * what the caller wrote. */
#include "fft.h"

#include <pffft.h>
#include <stdlib.h>
#include <string.h>

#include "engine_memory.h"

struct TunepitchFft {
    PFFFT_Setup *setup;
    size_t size;
    float *frame[2], *spectrum[2], *product, *work; /* size each, aligned for SIMD */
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
 * Zeroed, which writes every page at once, as every block of the engine
 * (engine_memory.h). */
static float *alignedFloats(size_t size) {
    enum { ALIGNMENT = 64 };
    const size_t bytes = (size * sizeof(float) + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    float *block = aligned_alloc(ALIGNMENT, bytes);
    if (block != NULL) memset(block, 0, bytes);
    return block;
}

TunepitchFft *tunepitchFftCreate(size_t size) {
    TunepitchFft *fft = engineCalloc(1, sizeof *fft);
    if (!fft) return NULL;
    fft->size = size;
    fft->setup = pffft_new_setup((int)size, PFFFT_REAL);
    for (int i = 0; i < 2; ++i) {
        fft->frame[i] = alignedFloats(size);
        fft->spectrum[i] = alignedFloats(size);
    }
    fft->product = alignedFloats(size);
    fft->work = alignedFloats(size);
    if (!fft->setup || !fft->frame[0] || !fft->frame[1] || !fft->spectrum[0] || !fft->spectrum[1] || !fft->product ||
        !fft->work) {
        tunepitchFftDestroy(fft);
        return NULL;
    }
    return fft;
}

void tunepitchFftDestroy(TunepitchFft *fft) {
    if (!fft) return;
    if (fft->setup) pffft_destroy_setup(fft->setup);
    for (int i = 0; i < 2; ++i) {
        free(fft->frame[i]);
        free(fft->spectrum[i]);
    }
    free(fft->product);
    free(fft->work);
    free(fft);
}

float *tunepitchFftFrame(TunepitchFft *fft, int which) { return fft->frame[which != 0]; }

const float *tunepitchFftConvolve(TunepitchFft *fft) {
    const size_t N = fft->size;
    for (int i = 0; i < 2; ++i) pffft_transform(fft->setup, fft->frame[i], fft->spectrum[i], fft->work, PFFFT_FORWARD);
    /* PFFFT's only product of spectra adds to what is there. */
    memset(fft->product, 0, N * sizeof *fft->product);
    pffft_zconvolve_accumulate(fft->setup, fft->spectrum[0], fft->spectrum[1], fft->product, 1.0f / (float)N);
    pffft_transform(fft->setup, fft->product, fft->product, fft->work, PFFFT_BACKWARD);
    return fft->product;
}
