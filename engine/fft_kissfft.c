/* SPDX-License-Identifier: MIT */
/* The convolution by kissfft (BSD), Debian's shared library: the product
 * of the two spectra, back to the time domain.  Its messages to stderr
 * are for an odd size, a transform into its own input and a direction
 * other than allocated, and it allocates for a factor above 5:
 * tunepitchFftSize and the separate buffers below rule each out. */
#include "fft.h"

#include <kiss_fftr.h>
#include <stdlib.h>

#include "engine_memory.h"

struct TunepitchFft {
    kiss_fftr_cfg forward, inverse;
    size_t size;
    float *frame[2], *out;               /* size each */
    kiss_fft_cpx *spectrumA, *spectrumB; /* size / 2 + 1 each */
};

/* Even, with no prime factor but 2, 3 and 5, which kissfft transforms
 * fastest: 2560 rather than 4096 for the 2533 samples of a span at 44.1 kHz. */
size_t tunepitchFftSize(size_t n) {
    for (size_t size = n < 2 ? 2 : n + (n % 2);; size += 2) {
        size_t rest = size;
        while (rest % 2 == 0) rest /= 2;
        while (rest % 3 == 0) rest /= 3;
        while (rest % 5 == 0) rest /= 5;
        if (rest == 1) return size;
    }
}

/* A transform in memory of the engine's, written at create
 * (engine_memory.h): kissfft's own allocation holds its work buffer too,
 * which only the first transform would touch.  NULL if memory runs out. */
static kiss_fftr_cfg configured(int size, int inverse) {
    size_t bytes = 0;
    kiss_fftr_alloc(size, inverse, NULL, &bytes);
    void *memory = bytes > 0 ? engineCalloc(1, bytes) : NULL;
    if (memory == NULL) return NULL;
    return kiss_fftr_alloc(size, inverse, memory, &bytes);
}

TunepitchFft *tunepitchFftCreate(size_t size) {
    TunepitchFft *fft = engineCalloc(1, sizeof *fft);
    if (!fft) return NULL;
    fft->size = size;
    fft->forward = configured((int)size, 0);
    fft->inverse = configured((int)size, 1);
    fft->frame[0] = engineCalloc(size, sizeof *fft->frame[0]);
    fft->frame[1] = engineCalloc(size, sizeof *fft->frame[1]);
    fft->out = engineCalloc(size, sizeof *fft->out);
    fft->spectrumA = engineCalloc(size / 2 + 1, sizeof *fft->spectrumA);
    fft->spectrumB = engineCalloc(size / 2 + 1, sizeof *fft->spectrumB);
    if (!fft->forward || !fft->inverse || !fft->frame[0] || !fft->frame[1] || !fft->out || !fft->spectrumA ||
        !fft->spectrumB) {
        tunepitchFftDestroy(fft);
        return NULL;
    }
    return fft;
}

void tunepitchFftDestroy(TunepitchFft *fft) {
    if (!fft) return;
    free(fft->forward);
    free(fft->inverse);
    free(fft->frame[0]);
    free(fft->frame[1]);
    free(fft->out);
    free(fft->spectrumA);
    free(fft->spectrumB);
    free(fft);
}

float *tunepitchFftFrame(TunepitchFft *fft, int which) { return fft->frame[which != 0]; }

const float *tunepitchFftConvolve(TunepitchFft *fft) {
    const size_t N = fft->size;
    const float scale = 1.0f / (float)N;
    kiss_fftr(fft->forward, fft->frame[0], fft->spectrumA);
    kiss_fftr(fft->forward, fft->frame[1], fft->spectrumB);
    for (size_t k = 0; k <= N / 2; ++k) {
        const kiss_fft_cpx x = fft->spectrumA[k], y = fft->spectrumB[k];
        fft->spectrumA[k].r = (x.r * y.r - x.i * y.i) * scale;
        fft->spectrumA[k].i = (x.r * y.i + x.i * y.r) * scale;
    }
    kiss_fftri(fft->inverse, fft->spectrumA, fft->out);
    return fft->out;
}
