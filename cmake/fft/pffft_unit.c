/* SPDX-License-Identifier: MIT */
/* PFFFT's pffft.c as the engine compiles it: without its asserts, and with
 * the printf of its SIMD self-test (which nothing calls) compiled out, so
 * that no path from the engine reaches stdio or abort().  Under -std=c11
 * the C library declares M_PI and M_SQRT2, which it uses, only on request.
 *
 * Its pffft_new_setup writes through what malloc returned without checking
 * it, so a host out of memory at instantiate would crash.  The setup is
 * compiled under another name, and pffft_new_setup below allocates one
 * block sized for both of its allocations (the setup, then its aligned
 * tables) before running it: its malloc only hands out parts of that
 * block, so nothing can fail once it runs, and freeing the setup frees
 * the block.  Without setjmp, which costs the web module its unwinding
 * glue. */
#define _DEFAULT_SOURCE /* NOLINT(bugprone-reserved-identifier) */
#define NDEBUG
#include <math.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#ifndef M_PI
#  define M_PI 3.14159265358979323846
#endif
#ifndef M_SQRT2
#  define M_SQRT2 1.41421356237309504880
#endif

/* What the setup under way hands out next, in the block its caller
 * allocated.  One setup runs at a time (setupBusy), as hosts may create
 * tuners on several threads; with no thread-local storage, which would
 * make the plugin need the dynamic loader.  Only the setup reaches the
 * malloc below: the engine allocates its own buffers (fft_pffft.c). */
static atomic_flag setupBusy = ATOMIC_FLAG_INIT;
static unsigned char *handedNext;

/* Rounded so that the tables' part starts as malloc's own blocks do. */
#define SETUP_ROUNDED(n) (((n) + sizeof(max_align_t) - 1) / sizeof(max_align_t) * sizeof(max_align_t))

static void *handOut(size_t n) {
    void *p = handedNext;
    handedNext += SETUP_ROUNDED(n);
    return p;
}

#define printf(...) ((void)0)
#define malloc(n) handOut(n)
/* The block goes whole, in pffft_destroy_setup below. */
#define free(p) ((void)(p))
#define pffft_new_setup unpackedNewSetup
#define pffft_destroy_setup unpackedDestroySetup
#include "pffft.c" /* NOLINT(bugprone-suspicious-include): compiled here, once */
#undef pffft_new_setup
#undef pffft_destroy_setup
#undef malloc
#undef free

PFFFT_Setup *pffft_new_setup(int N, pffft_transform_t transform);
PFFFT_Setup *pffft_new_setup(int N, pffft_transform_t transform) {
    if (N <= 0) return NULL;
    /* As unpackedNewSetup asks: the setup, then its tables with
     * pffft_aligned_malloc's room for aligning them. */
    const size_t ncvec = (size_t)(transform == PFFFT_REAL ? N / 2 : N) / SIMD_SZ;
    unsigned char *block =
        malloc(SETUP_ROUNDED(sizeof(PFFFT_Setup)) + SETUP_ROUNDED(2 * ncvec * sizeof(v4sf) + MALLOC_V4SF_ALIGNMENT));
    if (block == NULL) return NULL;
    while (atomic_flag_test_and_set_explicit(&setupBusy, memory_order_acquire)) {
    }
    handedNext = block;
    PFFFT_Setup *setup = unpackedNewSetup(N, transform);
    atomic_flag_clear_explicit(&setupBusy, memory_order_release);
    /* A size of other prime factors: it gave its parts back, by the free above. */
    if (setup == NULL) free(block);
    return setup;
}

void pffft_destroy_setup(PFFFT_Setup *s);
void pffft_destroy_setup(PFFFT_Setup *s) { free(s); }
