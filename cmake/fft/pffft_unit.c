/* SPDX-License-Identifier: MIT */
/* PFFFT's pffft.c as the engine compiles it: without its asserts, and with
 * the printf of its SIMD self-test (which nothing calls) compiled out, so
 * that no path from the engine reaches stdio or abort().  Under -std=c11
 * the C library declares M_PI and M_SQRT2, which it uses, only on request.
 *
 * Its pffft_new_setup writes through what malloc returned without checking
 * it, so a host out of memory at instantiate would crash.  The setup is
 * compiled under another name and pffft_new_setup below runs it with
 * malloc watched: a failure unwinds to it, frees what the setup got, and
 * returns NULL as every other allocation of the engine does. */
#define _DEFAULT_SOURCE /* NOLINT(bugprone-reserved-identifier) */
#define NDEBUG
#include <math.h>
#include <setjmp.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#ifndef M_PI
#  define M_PI 3.14159265358979323846
#endif
#ifndef M_SQRT2
#  define M_SQRT2 1.41421356237309504880
#endif

/* The setup under way: where a failed allocation unwinds to, and its
 * first allocation, the setup itself (only the tables' can fail after
 * it, and they come from pffft_aligned_malloc, which then got nothing).
 * One setup runs at a time (setupBusy), as hosts may create tuners on
 * several threads; with no thread-local storage, which would make the
 * plugin need the dynamic loader.  Only the setup reaches the malloc
 * below: the engine allocates its own buffers (fft_pffft.c). */
static atomic_flag setupBusy = ATOMIC_FLAG_INIT;
static jmp_buf *setupFailed;
static void *setupItself;

static void *watchedMalloc(size_t n) {
    void *p = malloc(n);
    if (setupFailed == NULL) return p;
    if (p == NULL) longjmp(*setupFailed, 1);
    if (setupItself == NULL) setupItself = p;
    return p;
}

#define printf(...) ((void)0)
#define malloc(n) watchedMalloc(n)
#define pffft_new_setup unwatchedNewSetup
#include "pffft.c" /* NOLINT(bugprone-suspicious-include): compiled here, once */
#undef pffft_new_setup
#undef malloc

PFFFT_Setup *pffft_new_setup(int N, pffft_transform_t transform);
PFFFT_Setup *pffft_new_setup(int N, pffft_transform_t transform) {
    jmp_buf failed;
    /* volatile: read after longjmp, which restores no other locals. */
    PFFFT_Setup *volatile setup = NULL;
    while (atomic_flag_test_and_set_explicit(&setupBusy, memory_order_acquire)) {
    }
    setupItself = NULL;
    if (setjmp(failed) == 0) {
        setupFailed = &failed;
        setup = unwatchedNewSetup(N, transform);
    } else {
        free(setupItself);
    }
    setupFailed = NULL;
    atomic_flag_clear_explicit(&setupBusy, memory_order_release);
    return setup;
}
