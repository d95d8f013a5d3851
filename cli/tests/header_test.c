/* SPDX-License-Identifier: MIT */
/*
 * The header reader against a table of headers, each written to a file
 * of the row's size (the rest a hole of zeros): what each of the five
 * formats declares, the streamed sizes that say nothing, and hostile
 * sizes up to 2^64-1 that must neither wrap nor stall the chunk walk.
 */
/* For ftruncate and fileno. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "header.h"

/* Pieces of headers, little-endian unless the format is big-endian. */
#define FMT_44100_MONO "fmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0"
// Twelve bytes, the size field left zero, so the first chunk starts at byte 12. `riff` must be a
// string literal, as the pieces are joined by concatenation.
#define WAVE(riff) riff "\0\0\0\0WAVE"
#define W64_GUID "\xf3\xac\xd3\x11\x8c\xd1\x00\xc0\x4f\x8e\xdb\x8a"
// 16 bytes of id, 8 of size (left zero) and 16 of form type put the first chunk at byte 40.
#define W64_HEAD                                     \
  "riff\x2e\x91\xcf\x11\xa5\xd6\x28\xdb\x04\xc1\0\0" \
  "\0\0\0\0\0\0\0\0"                                 \
  "wave" W64_GUID
/* A Wave64 fmt chunk (24 + 16 bytes) of 48 kHz stereo, from byte 40. */
#define W64_FMT        \
  "fmt " W64_GUID      \
  "\x28\0\0\0\0\0\0\0" \
  "\x01\0\x02\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x10\0"
// The form takes 12 bytes and COMM 8 + 18, so SSND starts at byte 38. Its head of 8 and its offset
// and block fields of 8 put the audio at byte 54; the size 0x7d8 (2008) counts those last 8, which
// leaves 2000 bytes and an end of 2054.
#define AIFF_COMM(rate) "FORM\0\0\0\0AIFFCOMM\0\0\0\x12\0\x01\0\0\x01\0\0\x10" rate
// An 80-bit extended float: the exponent 0x400e less the bias 16383 is 15, and the leading
// mantissa bits 0xac44 scaled by it give 44100.
#define RATE_44100 "\x40\x0e\xac\x44\0\0\0\0\0\0"

// One header and what readHeader() must return for it. A row whose size exceeds its length is a
// header followed by zeros.
typedef struct {
    const char *what;
    const char *bytes;
    size_t length;
    unsigned long long size; /* of the file */
    int stop;                /* the interrupt flag raised before the walk */
    // NULL where no format is recognised.
    const char *format;
    // -1 where no rate was read, which keeps it apart from a declared rate of 0; channels uses -1
    // the same way.
    double rate;
    long long channels;
    // Where the audio or the overrunning chunk's body starts, and where its declared size ends it,
    // even past the file. The LIST row pads its odd size: 20 + 0xffffffff + 1 = 0x100000014. A
    // Wave64 size counts its own 24-byte head, so data at byte 80 with size 1024 starts at 104 and
    // ends at 1104.
    unsigned long long start, end;
    // `ends` says that `end` holds a usable value, `audio` that `start` is the audio's, and
    // `chunk` that the range is instead that of an earlier chunk running past the file. No row
    // sets both of the last two.
    int ends, chunk, audio;
} Row;

// sizeof counts the zeros inside a header, where strlen would stop at the first; the 1 taken off
// is the literal's terminator. It works on a literal only, since a pointer would give the
// pointer's size.
#define ROW(what, bytes, size, stop, format, rate, channels, start, end, ends, chunk, audio) \
  { what, bytes, sizeof(bytes) - 1, size, stop, format, rate, channels, start, end, ends, chunk, audio }

// The end expected where the sum would pass 64 bits: 80 + (2^64-1) would wrap to 79, an end before
// the start.
static const unsigned long long MAX = ULLONG_MAX;

// clang-format off
static const Row rows[] = {
    ROW("a WAV, whole", WAVE("RIFF") FMT_44100_MONO "data\xe8\x03\0\0", 1044, 0, "WAV", 44100, 1, 44, 1044, 1, 0, 1),
    ROW("a WAV cut short of its data", WAVE("RIFF") FMT_44100_MONO "data\xe8\x03\0\0", 500, 0, "WAV", 44100, 1, 44, 1044, 1, 0, 1),
    ROW("a streamed WAV's data size 0", WAVE("RIFF") FMT_44100_MONO "data\0\0\0\0", 1044, 0, "WAV", 44100, 1, 44, 44, 0, 0, 1),
    ROW("a streamed WAV's data size of all ones", WAVE("RIFF") FMT_44100_MONO "data\xff\xff\xff\xff", 1044, 0, "WAV", 44100, 1, 44, 0, 0, 0, 1),
    ROW("an odd chunk before the data is padded", WAVE("RIFF") "junk\x03\0\0\0abc\0" FMT_44100_MONO "data\x10\0\0\0", 100, 0, "WAV", 44100, 1, 56, 72, 1, 0, 1),
    ROW("a chunk before the data runs past the file", WAVE("RIFF") "LIST\xff\xff\xff\xff", 1000, 0, "WAV", -1, -1, 20, 0x100000014ull, 1, 1, 0),
    ROW("a WAV with no data chunk", WAVE("RIFF") FMT_44100_MONO "junk\x10\0\0\0", 60, 0, "WAV", 44100, 1, 0, 0, 0, 0, 0),
    ROW("RIFX: big-endian", WAVE("RIFX") "fmt \0\0\0\x10\0\x01\0\x02\0\0\xbb\x80\0\x02\xee\0\0\x04\0\x10" "data\0\0\x03\xe8", 1044, 0, "WAV", 48000, 2, 44, 1044, 1, 0, 1),
    ROW("the interrupt flag stops the walk", WAVE("RIFF") FMT_44100_MONO "data\xe8\x03\0\0", 1044, 1, "WAV", -1, -1, 0, 0, 0, 0, 0),
    ROW("RF64: the data size in ds64", WAVE("RF64") "ds64\x1c\0\0\0" "\0\0\0\0\0\0\0\0" "\xe8\x03\0\0\0\0\0\0" "\0\0\0\0\0\0\0\0\0\0\0\0" FMT_44100_MONO "data\xff\xff\xff\xff", 1080, 0, "RF64", 44100, 1, 80, 1080, 1, 0, 1),
    ROW("RF64: a data size of 2^63-1", WAVE("RF64") "ds64\x1c\0\0\0" "\0\0\0\0\0\0\0\0" "\xff\xff\xff\xff\xff\xff\xff\x7f" "\0\0\0\0\0\0\0\0\0\0\0\0" FMT_44100_MONO "data\xff\xff\xff\xff", 1080, 0, "RF64", 44100, 1, 80, 0x800000000000004full, 1, 0, 1),
    ROW("RF64: a data size of 2^64-1 saturates", WAVE("RF64") "ds64\x1c\0\0\0" "\0\0\0\0\0\0\0\0" "\xff\xff\xff\xff\xff\xff\xff\xff" "\0\0\0\0\0\0\0\0\0\0\0\0" FMT_44100_MONO "data\xff\xff\xff\xff", 1080, 0, "RF64", 44100, 1, 80, MAX, 1, 0, 1),
    ROW("Wave64, whole", W64_HEAD W64_FMT "data" W64_GUID "\x00\x04\0\0\0\0\0\0", 1104, 0, "Wave64", 48000, 2, 104, 1104, 1, 0, 1),
    ROW("Wave64: a data size of 2^63-1", W64_HEAD W64_FMT "data" W64_GUID "\xff\xff\xff\xff\xff\xff\xff\x7f", 1104, 0, "Wave64", 48000, 2, 104, 0x800000000000004full, 1, 0, 1),
    ROW("Wave64: a data size of 2^63 + 16", W64_HEAD W64_FMT "data" W64_GUID "\x10\0\0\0\0\0\0\x80", 1104, 0, "Wave64", 48000, 2, 104, 0x8000000000000060ull, 1, 0, 1),
    ROW("Wave64: a chunk of 2^64-1 bytes, once a walk of step 0", W64_HEAD "junk" W64_GUID "\xff\xff\xff\xff\xff\xff\xff\xff", 1104, 0, "Wave64", -1, -1, 64, MAX, 1, 1, 0),
    ROW("Wave64: a chunk of 2^64-7 bytes", W64_HEAD "junk" W64_GUID "\xf9\xff\xff\xff\xff\xff\xff\xff", 1104, 0, "Wave64", -1, -1, 64, MAX, 1, 1, 0),
    ROW("Wave64: a fmt chunk of 2^64-8 bytes", W64_HEAD "fmt " W64_GUID "\xf8\xff\xff\xff\xff\xff\xff\xff" "\x01\0\x02\0\x80\xbb\0\0", 1104, 0, "Wave64", 48000, 2, 64, MAX, 1, 1, 0),
    ROW("Wave64: a chunk shorter than its head", W64_HEAD "junk" W64_GUID "\x10\0\0\0\0\0\0\0", 1104, 0, "Wave64", -1, -1, 0, 0, 0, 0, 0),
    ROW("AIFF, whole", AIFF_COMM(RATE_44100) "SSND\0\0\x07\xd8\0\0\0\0\0\0\0\0", 2054, 0, "AIFF", 44100, 1, 54, 2054, 1, 0, 1),
    ROW("AIFF: a rate of 0", AIFF_COMM("\x40\x0e\0\0\0\0\0\0\0\0") "SSND\0\0\x07\xd8\0\0\0\0\0\0\0\0", 2054, 0, "AIFF", 0, 1, 54, 2054, 1, 0, 1),
    ROW("AIFF: a rate of half a hertz", AIFF_COMM("\x3f\xfe\x80\0\0\0\0\0\0\0") "SSND\0\0\x07\xd8\0\0\0\0\0\0\0\0", 2054, 0, "AIFF", 0.5, 1, 54, 2054, 1, 0, 1),
    ROW("AU, whole", ".snd\0\0\0\x18\0\0\x03\xe8\0\0\0\x03\0\0\xac\x44\0\0\0\x01", 1024, 0, "AU", 44100, 1, 24, 1024, 1, 0, 1),
    ROW("AU: a data offset of 2^32-1", ".snd\xff\xff\xff\xff\0\0\x03\xe8\0\0\0\x03\0\0\xac\x44\0\0\0\x01", 1024, 0, "AU", 44100, 1, 0xffffffffull, 0x1000003e7ull, 1, 0, 1),
    ROW("AU: a streamed size of all ones", ".snd\0\0\0\x18\xff\xff\xff\xff\0\0\0\x03\0\0\xac\x44\0\0\0\x01", 1024, 0, "AU", 44100, 1, 24, 0x100000017ull, 0, 0, 1),
    ROW("another format", "fLaC\0\0\0\x22\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 1024, 0, NULL, -1, -1, 0, 0, 0, 0, 0),
    ROW("a file shorter than any header", "RIFF", 4, 0, NULL, -1, -1, 0, 0, 0, 0, 0),
};
// clang-format on

int main(void) {
    int failures = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row *r = &rows[i];
        FILE *file = tmpfile();
        // The flush must come before ftruncate and readHeader(), which work on the descriptor and
        // see nothing still in the stdio buffer. Growing the file then adds zeros without writing
        // them: 44 header bytes become a file of 1044.
        if (file == NULL || fwrite(r->bytes, 1, r->length, file) != r->length || fflush(file) != 0 ||
            ftruncate(fileno(file), (off_t)r->size) != 0) {
            // A file that cannot be set up says nothing about the reader, so the run ends here
            // rather than counting a failed row.
            perror("tmpfile");
            return 1;
        }
        // A fresh flag for each row, as the table is const and the reader takes a volatile one.
        // Raised before the call, it stops the walk at the same point on every run: the format is
        // known, the rate and channels still -1.
        volatile sig_atomic_t stop = (sig_atomic_t)r->stop;
        const Header h = readHeader(fileno(file), r->size, &stop);
        fclose(file);
        // Rates are compared exactly, since the values in the table (44100, 0.5, -1) have exact
        // doubles. `end` counts only where the row sets `ends`: the streamed AU row lists
        // 0x100000017, which goes unchecked.
        const int same =
            (h.format == NULL ? r->format == NULL : r->format != NULL && strcmp(h.format, r->format) == 0) &&
            h.rate == r->rate && h.channels == r->channels && h.ends == r->ends && h.chunk == r->chunk &&
            h.audio == r->audio && h.start == r->start && (!r->ends || h.end == r->end);
        printf("%s %s\n", same ? "ok  " : "FAIL", r->what);
        // A mismatch prints what was read and goes on, so one run shows every row that differs.
        if (!same) {
            printf("     got %s, %g Hz, %lld channels, %llu to %llu, ends %d, chunk %d, audio %d\n",
                   h.format ? h.format : "(none)", h.rate, h.channels, h.start, h.end, h.ends, h.chunk, h.audio);
            ++failures;
        }
    }
    // Reduced to 0 or 1, because an exit status keeps only its low 8 bits and a raw count of 256
    // would read as success.
    return failures != 0;
}
