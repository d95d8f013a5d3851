/* SPDX-License-Identifier: MIT */
/*
 * Interposes malloc and its relatives, for C and C++ tests alike: an
 * executable that includes this header once defines them, the dynamic
 * linker binds every library (and the loader itself, once relocated) to
 * them, and each call is reported to onAllocatorCall, which the including
 * test defines, before glibc's own allocator does the work.
 */
#ifndef TUNEPITCH_ALLOCATOR_HOOK_H
#define TUNEPITCH_ALLOCATOR_HOOK_H

#include <errno.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void onAllocatorCall(void);

/* glibc's own allocator entry points. */
/* NOLINTBEGIN(bugprone-reserved-identifier) */
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
/* NOLINTEND(bugprone-reserved-identifier) */

void *malloc(size_t n) {
    onAllocatorCall();
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
    onAllocatorCall();
    return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
    onAllocatorCall();
    return __libc_realloc(p, n);
}
void free(void *p) {
    if (p != NULL) onAllocatorCall();
    __libc_free(p);
}
void *aligned_alloc(size_t alignment, size_t n) {
    onAllocatorCall();
    return __libc_memalign(alignment, n);
}
void *memalign(size_t alignment, size_t n) {
    onAllocatorCall();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) {
    onAllocatorCall();
    *out = __libc_memalign(alignment, n);
    return *out != NULL ? 0 : ENOMEM;
}

#ifdef __cplusplus
}
#endif

#endif
