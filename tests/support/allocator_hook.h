/* SPDX-License-Identifier: MIT */
/*
 * Interposes malloc and its relatives, for C and C++ tests alike: an
 * executable that includes this header once defines them, the dynamic
 * linker binds every library (and the loader itself, once relocated) to
 * them, and each call is reported to onAllocatorCall, which the including
 * test defines, before glibc's own allocator does the work.
 *
 * A test that defines TUNEPITCH_ALLOCATOR_CAN_REFUSE before including it
 * also defines allocatorRefuses(), asked after each report: when it
 * returns nonzero the call fails as it would out of memory.  allocatorLive
 * then counts the blocks handed out and not yet freed, so the test can
 * tell that a failed call left nothing behind.
 */
#ifndef TUNEPITCH_ALLOCATOR_HOOK_H
#define TUNEPITCH_ALLOCATOR_HOOK_H

#include <errno.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void onAllocatorCall(void);
#ifdef TUNEPITCH_ALLOCATOR_CAN_REFUSE
int allocatorRefuses(void);
long allocatorLive;
#  define TUNEPITCH_REFUSED(failure) \
    do {                             \
      if (allocatorRefuses()) {      \
        errno = ENOMEM;              \
        return failure;              \
      }                              \
    } while (0)
#  define TUNEPITCH_LIVE(change) __atomic_fetch_add(&allocatorLive, (change), __ATOMIC_RELAXED)
#else
#  define TUNEPITCH_REFUSED(failure) ((void)0)
#  define TUNEPITCH_LIVE(change) ((void)0)
#endif

/* glibc's own allocator entry points. */
/* NOLINTBEGIN(bugprone-reserved-identifier) */
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
/* NOLINTEND(bugprone-reserved-identifier) */

static void *tunepitchCounted(void *p) {
    if (p != NULL) TUNEPITCH_LIVE(1);
    return p;
}

void *malloc(size_t n) {
    onAllocatorCall();
    TUNEPITCH_REFUSED(NULL);
    return tunepitchCounted(__libc_malloc(n));
}
void *calloc(size_t n, size_t size) {
    onAllocatorCall();
    TUNEPITCH_REFUSED(NULL);
    return tunepitchCounted(__libc_calloc(n, size));
}
void *realloc(void *p, size_t n) {
    onAllocatorCall();
    TUNEPITCH_REFUSED(NULL);
    void *moved = __libc_realloc(p, n);
    /* A new block, or one freed by a size of 0; a moved one is still one. */
    if (p == NULL && moved != NULL) TUNEPITCH_LIVE(1);
    if (p != NULL && moved == NULL && n == 0) TUNEPITCH_LIVE(-1);
    return moved;
}
void free(void *p) {
    if (p != NULL) {
        onAllocatorCall();
        TUNEPITCH_LIVE(-1);
    }
    __libc_free(p);
}
void *aligned_alloc(size_t alignment, size_t n) {
    onAllocatorCall();
    TUNEPITCH_REFUSED(NULL);
    return tunepitchCounted(__libc_memalign(alignment, n));
}
void *memalign(size_t alignment, size_t n) {
    onAllocatorCall();
    TUNEPITCH_REFUSED(NULL);
    return tunepitchCounted(__libc_memalign(alignment, n));
}
int posix_memalign(void **out, size_t alignment, size_t n) {
    onAllocatorCall();
    TUNEPITCH_REFUSED(ENOMEM);
    *out = tunepitchCounted(__libc_memalign(alignment, n));
    return *out != NULL ? 0 : ENOMEM;
}

#ifdef __cplusplus
}
#endif

#endif
