/* SPDX-License-Identifier: MIT */
/* For read and fstat. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include "recording.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report.h"

/* Why libsndfile refused `r`, from what its header declares where that
 * explains it, else from libsndfile's kind of error; libsndfile's own
 * text follows, since its internal messages ("Unspecified internal
 * error.") name no fault of the file. */
TUNE_NORETURN static void refused(const Recording *r, int pipe) {
    const char *path = r->path, *why = sf_strerror(NULL);
    const Header *h = &r->header;
    if (pipe)
        fail(
            "%s: a pipe, and %s; through a pipe give WAV, AIFF or AU, or raw PCM on standard input (-) with "
            "--rate and --channels",
            path, why);
    if (h->format != NULL && h->rate >= 0.0 && !(h->rate >= 1.0 && h->rate <= INT_MAX))
        fail("%s: the %s header gives a sample rate of %.10g Hz (libsndfile: %s)", path, h->format, h->rate, why);
    if (h->format != NULL && h->channels == 0)
        fail("%s: the %s header gives no channels (libsndfile: %s)", path, h->format, why);
    if (h->format != NULL && !h->audio && !h->chunk && !tuneInterrupted)
        fail("%s: the %s header holds no chunk of audio (%s) (libsndfile: %s)", path, h->format,
             strcmp(h->format, "AIFF") == 0 ? "SSND" : "data", why);
    if (h->format != NULL && h->start > (unsigned long long)r->size)
        fail(
            "%s: the %s header puts the start of the audio at byte %llu, past the end of the file (%lld bytes) "
            "(libsndfile: %s)",
            path, h->format, h->start, r->size, why);
    switch (sf_error(NULL)) {
        case SF_ERR_UNRECOGNISED_FORMAT:
            fail("%s: not a recording in a format this tool reads (libsndfile: %s)", path, why);
        case SF_ERR_SYSTEM:
            fail("%s: %s", path, why);
        case SF_ERR_UNSUPPORTED_ENCODING:
            fail("%s: audio in an encoding this tool cannot decode (libsndfile: %s)", path, why);
        default:
            if (h->format != NULL)
                fail("%s: the %s header is damaged or out of range (libsndfile: %s)", path, h->format, why);
            fail("%s: not a recording this tool can read: libsndfile found no audio it decodes (libsndfile: %s)", path,
                 why);
    }
}

/* A header whose audio ends past the end of the file: cut, or its sizes
 * damaged.  A chunk before the audio that runs past it counts only where
 * libsndfile refused the file (`refusedToo`): some writers leave out the
 * pad byte of an odd chunk, which libsndfile reads past and the walk does
 * not. */
static void checkEnd(const Recording *r, int refusedToo) {
    const Header *h = &r->header;
    if (h->format == NULL || !h->ends || h->end <= (unsigned long long)r->size || (h->chunk && !refusedToo)) return;
    if (!h->chunk && h->start > (unsigned long long)r->size)
        fail("%s: the %s header puts the start of the audio at byte %llu, past the end of the file (%lld bytes)",
             r->path, h->format, h->start, r->size);
    if (h->chunk)
        fail(
            "%s: the file is truncated or its header damaged: a chunk before the audio runs to byte %llu, the "
            "file has %lld",
            r->path, h->end, r->size);
    fail("%s: the file is truncated: its header puts the end of the audio at byte %llu, the file has %lld", r->path,
         h->end, r->size);
}

Recording openRecording(const char *path) {
    Recording r = {path, NULL, {0}, {NULL, -1.0, -1, 0, 0, 0, 0, 0}, -1};
    const int fd = open(path, O_RDONLY);
    if (fd < 0) fail("%s: %s", path, strerror(errno));
    struct stat s;
    if (fstat(fd, &s) != 0) fail("%s: %s", path, strerror(errno));
    if (S_ISDIR(s.st_mode)) fail("%s: a directory, not a recording", path);
    const int pipe = S_ISFIFO(s.st_mode);
    if (S_ISREG(s.st_mode)) {
        r.size = (long long)s.st_size;
        r.header = readHeader(fd, (unsigned long long)s.st_size, &tuneInterrupted);
    }
    if (tuneInterrupted) exit(130);
    /* libsndfile's decoders (MPEG's) print their own notes. */
    const int saved = quietStart();
    r.file = sf_open_fd(fd, SFM_READ, &r.info, 1);
    quietEnd(saved);
    if (r.file == NULL) {
        checkEnd(&r, 1);
        refused(&r, pipe);
    }
    checkEnd(&r, 0);
    if (r.info.channels < 1 || r.info.channels > MAX_CHANNELS) fail("%s: more than %d channels", path, MAX_CHANNELS);
    if (r.info.frames <= 0) fail("%s: no audio in the file", path);
    if (r.info.samplerate < TUNEPITCH_TUNER_MIN_RATE || r.info.samplerate > TUNEPITCH_TUNER_MAX_RATE)
        fail("%s: the sample rate, %d Hz, is out of range (%d to %d Hz)", path, r.info.samplerate,
             TUNEPITCH_TUNER_MIN_RATE, TUNEPITCH_TUNER_MAX_RATE);
    return r;
}

void tuneRecording(Recording *r, int channel, Tuning *t) {
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    sf_count_t n, total = 0;
    size_t finite = 0;
    for (;;) {
        const int saved = quietStart();
        n = tuneInterrupted ? 0 : sf_readf_float(r->file, frames, BLOCK);
        quietEnd(saved);
        if (n <= 0) break;
        for (size_t i = 0; i < (size_t)n * (size_t)r->info.channels; ++i) finite += isfinite(frames[i]) != 0;
        toMono(frames, (size_t)n, r->info.channels, channel, mono);
        tuningFeed(t, mono, (size_t)n);
        total += n;
    }
    /* Frames the header declares and the file lacks, also when it was cut
     * while being read; libsndfile's own error, if any, with them. */
    const int error = sf_error(r->file) != SF_ERR_NO_ERROR;
    if (!tuneInterrupted && total < r->info.frames)
        fail("%s: the file is truncated or damaged: %lld of %lld frames read%s%s%s", r->path, (long long)total,
             (long long)r->info.frames, error ? " (" : "", error ? sf_strerror(r->file) : "", error ? ")" : "");
    if (!tuneInterrupted && error) fail("%s: %s", r->path, sf_strerror(r->file));
    if (!tuneInterrupted && finite == 0)
        fail("%s: no audio: every sample of its %lld frames is NaN or infinite", r->path, (long long)total);
    sf_close(r->file);
}

void tuneStandardInput(int channels, int channel, int closed, Tuning *t) {
    static unsigned char bytes[BLOCK * MAX_CHANNELS * 2];
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    const size_t frameBytes = 2 * (size_t)channels;
    size_t carried = 0; /* bytes of a partial frame at the start of `bytes` */
    unsigned long long total = 0;
    while (!tuneInterrupted) {
        const ssize_t got = read(0, bytes + carried, BLOCK * frameBytes - carried);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("cannot read standard input: %s", strerror(errno));
        if (got == 0) break;
        const size_t available = carried + (size_t)got, count = available / frameBytes;
        for (size_t i = 0; i < count * (size_t)channels; ++i) {
            const unsigned char *p = bytes + 2 * i; /* little-endian, as arecord and synthesizers write it */
            frames[i] = (float)(int16_t)(p[0] | p[1] << 8) / 32768.0f;
        }
        carried = available - count * frameBytes;
        memmove(bytes, bytes + count * frameBytes, carried);
        toMono(frames, count, channels, channel, mono);
        tuningFeed(t, mono, count);
        total += count;
    }
    if (tuneInterrupted) return;
    if (carried > 0)
        fail(
            "standard input: %zu byte%s left over after the last whole frame (a frame is %zu bytes: %d channel%s of "
            "16 bits)",
            carried, carried == 1 ? "" : "s", frameBytes, channels, channels == 1 ? "" : "s");
    if (closed) fail("standard input is closed: no audio (give raw PCM on it, or a file)");
    if (total == 0) fail("standard input: no audio: it ended before its first frame");
}
