/* SPDX-License-Identifier: MIT */
/* PFFFT's pffft.c as the engine compiles it: without its asserts, and with
 * the printf of its SIMD self-test (which nothing calls) compiled out, so
 * that no path from the engine reaches stdio or abort().  Under -std=c11
 * the C library declares M_PI and M_SQRT2, which it uses, only on request. */
#define _DEFAULT_SOURCE /* NOLINT(bugprone-reserved-identifier) */
#define NDEBUG
#include <math.h>
#include <stdio.h>
#ifndef M_PI
#  define M_PI 3.14159265358979323846
#endif
#ifndef M_SQRT2
#  define M_SQRT2 1.41421356237309504880
#endif
#define printf(...) ((void)0)
#include "pffft.c" /* NOLINT(bugprone-suspicious-include): compiled here, once */
