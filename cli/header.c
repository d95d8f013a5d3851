/* SPDX-License-Identifier: MIT */
/* For pread. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include "header.h"

#include <limits.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

static unsigned long long bytesLE(const unsigned char *p, int n) {
    unsigned long long v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

static unsigned long long bytesBE(const unsigned char *p, int n) {
    unsigned long long v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

/* Sizes from a hostile header may be anything up to 2^64-1: sums saturate
 * rather than wrap, so that a huge size reads as past any file's end. */
static unsigned long long add(unsigned long long a, unsigned long long b) {
    return a > ULLONG_MAX - b ? ULLONG_MAX : a + b;
}

static int readAt(int fd, unsigned char *into, size_t n, unsigned long long at) {
    return at <= (unsigned long long)LLONG_MAX - n && pread(fd, into, n, (off_t)at) == (ssize_t)n;
}

/* An AIFF's 80-bit extended rate: sign, 15-bit exponent, 64-bit mantissa
 * with its leading bit explicit. */
static double extended(const unsigned char *p) {
    const int exponent = (int)(bytesBE(p, 2) & 0x7FFF);
    const double magnitude = ldexp((double)bytesBE(p + 2, 8), exponent - 16383 - 63);
    return p[0] & 0x80 ? -magnitude : magnitude;
}

/* The end of a chunk's body, or of a chunk that runs past the file:
 * either ends the walk with what it says. */
static Header ended(Header h, unsigned long long start, unsigned long long end, int chunk) {
    h.start = start;
    h.end = end;
    h.ends = 1;
    h.chunk = chunk;
    h.audio = !chunk;
    return h;
}

/* RIFF, RIFX and RF64: chunks of a 4-byte id and a 32-bit size, each at an
 * even byte; RF64's data size is in its ds64 chunk where the 32-bit one is
 * all ones. */
static Header wav(Header h, int fd, unsigned long long size, int bigEndian, int rf64,
                  const volatile sig_atomic_t *stop) {
    unsigned char c[28];
    unsigned long long dataSize64 = 0;
    for (unsigned long long at = 12; !*stop && readAt(fd, c, 8, at);) {
        const unsigned long long length = bigEndian ? bytesBE(c + 4, 4) : bytesLE(c + 4, 4);
        const unsigned long long body = at + 8;
        if (rf64 && memcmp(c, "ds64", 4) == 0 && readAt(fd, c + 8, 16, body)) dataSize64 = bytesLE(c + 16, 8);
        if (memcmp(c, "fmt ", 4) == 0 && readAt(fd, c + 8, 8, body)) {
            h.channels = (long long)(bigEndian ? bytesBE(c + 10, 2) : bytesLE(c + 10, 2));
            h.rate = (double)(bigEndian ? bytesBE(c + 12, 4) : bytesLE(c + 12, 4));
        }
        if (memcmp(c, "data", 4) == 0) {
            const unsigned long long bytes = rf64 && length == 0xFFFFFFFFu ? dataSize64 : length;
            h = ended(h, body, add(body, bytes), 0);
            h.ends = bytes != 0 && bytes != 0xFFFFFFFFu;
            return h;
        }
        /* A 32-bit size cannot carry the walk past 2^63 from a file's size. */
        const unsigned long long next = body + length + (length & 1);
        if (next > size) return ended(h, body, next, 1);
        at = next;
    }
    return h;
}

/* Wave64: chunks of a 16-byte GUID and a 64-bit size that counts the
 * 24-byte head, each at a multiple of 8. */
static const unsigned char w64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                          0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
static const unsigned char w64Guid[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

static Header wave64(Header h, int fd, unsigned long long size, const volatile sig_atomic_t *stop) {
    unsigned char c[32];
    for (unsigned long long at = 40; !*stop && readAt(fd, c, 24, at);) {
        const unsigned long long length = bytesLE(c + 16, 8);
        if (length < 24) return h;
        const int known = memcmp(c + 4, w64Guid, 12) == 0;
        if (known && memcmp(c, "fmt ", 4) == 0 && readAt(fd, c + 24, 8, at + 24)) {
            h.channels = (long long)bytesLE(c + 26, 2);
            h.rate = (double)bytesLE(c + 28, 4);
        }
        if (known && memcmp(c, "data", 4) == 0) return ended(h, at + 24, add(at, length), 0);
        const unsigned long long next = add(at, add(length, 7) & ~7ull);
        if (next > size) return ended(h, at + 24, next, 1);
        at = next;
    }
    return h;
}

/* AIFF and AIFF-C: big-endian chunks like RIFF's; the audio follows the
 * SSND chunk's 8-byte head and its own offset. */
static Header aiff(Header h, int fd, unsigned long long size, const volatile sig_atomic_t *stop) {
    unsigned char c[28];
    for (unsigned long long at = 12; !*stop && readAt(fd, c, 8, at);) {
        const unsigned long long length = bytesBE(c + 4, 4), body = at + 8;
        if (memcmp(c, "COMM", 4) == 0 && readAt(fd, c + 8, 18, body)) {
            h.channels = (long long)bytesBE(c + 8, 2);
            h.rate = extended(c + 16);
        }
        if (memcmp(c, "SSND", 4) == 0) {
            const unsigned long long offset = readAt(fd, c + 8, 4, body) ? bytesBE(c + 8, 4) : 0;
            h = ended(h, body + 8 + offset, body + length, 0);
            h.ends = length != 0;
            return h;
        }
        const unsigned long long next = body + length + (length & 1);
        if (next > size) return ended(h, body, next, 1);
        at = next;
    }
    return h;
}

Header readHeader(int fd, unsigned long long size, const volatile sig_atomic_t *stop) {
    Header h = {NULL, -1.0, -1, 0, 0, 0, 0, 0};
    unsigned char c[24];
    if (!readAt(fd, c, 16, 0)) return h;
    const int riff = memcmp(c, "RIFF", 4) == 0, rifx = memcmp(c, "RIFX", 4) == 0, rf64 = memcmp(c, "RF64", 4) == 0;
    if ((riff || rifx || rf64) && memcmp(c + 8, "WAVE", 4) == 0) {
        h.format = rf64 ? "RF64" : "WAV";
        return wav(h, fd, size, rifx, rf64, stop);
    }
    if (memcmp(c, w64Riff, 16) == 0) {
        h.format = "Wave64";
        return wave64(h, fd, size, stop);
    }
    if (memcmp(c, "FORM", 4) == 0 && (memcmp(c + 8, "AIFF", 4) == 0 || memcmp(c + 8, "AIFC", 4) == 0)) {
        h.format = "AIFF";
        return aiff(h, fd, size, stop);
    }
    if (memcmp(c, ".snd", 4) == 0 && readAt(fd, c, 24, 0)) {
        h.format = "AU";
        const unsigned long long offset = bytesBE(c + 4, 4), length = bytesBE(c + 8, 4);
        h.rate = (double)bytesBE(c + 16, 4);
        h.channels = (long long)bytesBE(c + 20, 4);
        h = ended(h, offset, offset + length, 0);
        h.ends = length != 0xFFFFFFFFu;
    }
    return h;
}
