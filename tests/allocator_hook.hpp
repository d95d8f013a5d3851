// SPDX-License-Identifier: MIT
// Interposes malloc and its relatives: an executable that includes this
// header once defines them, the dynamic linker binds every library (and the
// loader itself, once relocated) to them, and each call is reported to
// onAllocatorCall, which the including test defines, before glibc's own
// allocator does the work.
#pragma once

#include <cerrno>
#include <cstddef>

void onAllocatorCall();

// glibc's own allocator entry points.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
void *__libc_memalign(std::size_t, std::size_t);
}
// NOLINTEND(bugprone-reserved-identifier)

extern "C" {
void *malloc(std::size_t n) {
    onAllocatorCall();
    return __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t size) {
    onAllocatorCall();
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t n) {
    onAllocatorCall();
    return __libc_realloc(p, n);
}
void free(void *p) {
    if (p != nullptr) onAllocatorCall();
    __libc_free(p);
}
void *aligned_alloc(std::size_t alignment, std::size_t n) {
    onAllocatorCall();
    return __libc_memalign(alignment, n);
}
void *memalign(std::size_t alignment, std::size_t n) {
    onAllocatorCall();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t n) {
    onAllocatorCall();
    *out = __libc_memalign(alignment, n);
    return *out != nullptr ? 0 : ENOMEM;
}
}
