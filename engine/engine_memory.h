/* SPDX-License-Identifier: MIT */
/*
 * The engine's allocations, all made at create.  The kernel maps a fresh
 * page in at its first touch, by a page fault: a system call in all but
 * name, which must not fall on the audio thread's first analyses.  calloc
 * leaves the pages the kernel zeroed untouched, and aligned_alloc every
 * page, so each block is written here, once.
 */
#ifndef TUNEPITCH_ENGINE_MEMORY_H
#define TUNEPITCH_ENGINE_MEMORY_H

#include <stddef.h>
#include <stdlib.h>

/* The smallest page of the platforms the engine runs on; a larger page
 * is only written more than once. */
#define ENGINE_PAGE 4096

/* Writes a zero into each page of the `bytes` at `block` (NULL: none), whose
 * contents are zero already or do not matter; returns `block`.  Volatile,
 * so that no compiler drops the stores into calloc's zeroed memory. */
static inline void *engineTouched(void *block, size_t bytes) {
    volatile unsigned char *at = block;
    if (at == NULL || bytes == 0) return block;
    for (size_t i = 0; i < bytes; i += ENGINE_PAGE) at[i] = 0;
    at[bytes - 1] = 0;
    return block;
}

/* calloc(count, size) with every page written; NULL if memory runs out. */
static inline void *engineCalloc(size_t count, size_t size) { return engineTouched(calloc(count, size), count * size); }

#endif /* TUNEPITCH_ENGINE_MEMORY_H */
