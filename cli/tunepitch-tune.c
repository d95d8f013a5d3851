/* SPDX-License-Identifier: MIT */
/*
 * tunepitch-tune: a tuner, and a model of a host around the library.  It
 * reads a recording, raw PCM from a pipe or a capture device, feeds it to
 * the tuner engine (which names notes with the library, loaded at run time
 * as a host loads it) and shows what the engine shows; or it plays a
 * reference tone.  The options are in usage() and tunepitch-tune.1.
 *
 * On a terminal one line is redrawn as the display changes.  Otherwise, or
 * with --list, each note is one line when it ends: onset in seconds, name,
 * MIDI note, median Hz, median cents.  --trace writes a line for each
 * change of the display: the time of the end of the analysed audio, then
 * the name, Hz and cents, or "-" for no note.  --json writes the same rows
 * as one JSON object each.
 *
 * Every failure ends with a message and a non-zero exit: 1 for what went
 * wrong, 2 for a bad command line, 130 after Ctrl-C.
 */
/* For read, pread, isatty, sigaction, dup and fstat. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sndfile.h>
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
#  include <portaudio.h>
#endif

#include "library_loader.h"
#include "tunepitch_tuner.h"
#include "tunepitch_version.h"

/* The widest input this program reads: a multichannel interface's frames
 * fit its buffers. */
#define MAX_CHANNELS 64
/* Frames read from a file or a pipe at a time. */
#define BLOCK 4096
/* The most analyses a note keeps for its medians in --list: 6 minutes. */
#define MAX_NOTE_ANALYSES 65536
/* The reference tone: -12 dBFS, faded in and out over 20 ms so that it
 * starts and stops without a click. */
#define TONE_PEAK 0.25
#define TONE_FADE_SECONDS 0.02
#define PI 3.14159265358979323846

static void usage(FILE *to) {
    fprintf(to,
            "usage: tunepitch-tune [OPTION]... FILE         a recording (WAV, FLAC, AIFF, Ogg and the rest of "
            "libsndfile's)\n"
            "       tunepitch-tune [OPTION]... --rate HZ --channels N -   raw 16-bit little-endian PCM on standard "
            "input\n"
            "       tunepitch-tune [OPTION]... [--device DEV]             a capture device (PortAudio)\n"
            "       tunepitch-tune --tone [NAME] [--a4 HZ] [--transpose N] [--device DEV]\n"
            "       tunepitch-tune --list-devices | --version | --help\n"
            "  --list           one line per note when it ends: onset s, name, MIDI note, median Hz, median cents\n"
            "  --trace          one line per change of the display: time s, then name Hz cents, or -\n"
            "  --json           --list or --trace rows as JSON objects, one a line: time, name, midi, hz, cents, "
            "level\n"
            "  --a4 HZ          the reference pitch, %g to %g (440)\n"
            "  --transpose N    show the written note of a transposing instrument: sounding + N semitones, %d to "
            "%d\n"
            "                   (2 for B-flat, 9 for E-flat, 7 for F)\n"
            "  --flats          name notes with flats (Bb) rather than sharps (A#)\n"
            "  --channel N      tune channel N (from 1) of a multichannel input rather than their mix\n"
            "  --rate HZ, --channels N   the format of raw PCM on standard input (%d to %d Hz, 1 to %d)\n"
            "  --device DEV     the capture (or, with --tone, playback) device: its number or part of its name\n"
            "  --list-devices   every device: number, inputs, outputs, default rate, name\n"
            "  --tone [NAME]    play the reference pitch (A4) or the note NAME (C4, F#3, Bb2) until Ctrl-C\n"
            "  --version        the version\n",
            TUNEPITCH_TUNER_MIN_A4, TUNEPITCH_TUNER_MAX_A4, TUNEPITCH_TUNER_MIN_TRANSPOSE,
            TUNEPITCH_TUNER_MAX_TRANSPOSE, TUNEPITCH_TUNER_MIN_RATE, TUNEPITCH_TUNER_MAX_RATE, MAX_CHANNELS);
}

/* A message on standard error, printf-style after the program's name, and
 * exit status 1. */
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2), noreturn))
#endif
static void
fail(const char *format, ...) {
    va_list arguments;
    fputs("tunepitch-tune: ", stderr);
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
    exit(1);
}

/* The same for a bad command line, with a pointer to --help, and status 2. */
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2), noreturn))
#endif
static void
misused(const char *format, ...) {
    va_list arguments;
    fputs("tunepitch-tune: ", stderr);
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputs("\nTry 'tunepitch-tune --help' for more information.\n", stderr);
    exit(2);
}

/* Standard output, every write checked: a full disk, a closed descriptor
 * or a pipe closed with SIGPIPE ignored is an error, as coreutils report
 * it.  Under the default SIGPIPE a closed pipe ends the program silently. */
static void writeFailed(void) { fail("write error: %s", strerror(errno)); }

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
static void
emit(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = vprintf(format, arguments);
    va_end(arguments);
    if (written < 0) writeFailed();
}

static void flushOut(void) {
    if (fflush(stdout) != 0) writeFailed();
}

static void closeOut(void) {
    if (fflush(stdout) != 0 || ferror(stdout)) writeFailed();
    if (fclose(stdout) != 0) writeFailed();
}

/* ---- The library ---- */

typedef struct {
    TunepitchNaming naming;
    double (*pitchStringToFreq)(char *);
} Library;

static Library loadLibrary(void) {
    Library l = {{NULL, NULL}, NULL};
    void *library = tunepitchLoad();
    if (library == NULL) fail("cannot load " TUNEPITCH_LIBRARY_FILE ": %s", tunepitchLoadError());
    if (!tunepitchFind(library, "convertApproxFreqToPitchFreq", &l.naming.approxFreqToPitchFreq) ||
        !tunepitchFind(library, "convertApproxFreqToPitchString", &l.naming.approxFreqToPitchString) ||
        !tunepitchFind(library, "convertPitchStringToFreq", &l.pitchStringToFreq))
        fail("%s lacks a function", TUNEPITCH_LIBRARY_FILE);
    return l;
}

/* ---- Output: what the display shows, three ways ---- */

enum Mode { METER, LIST, TRACE };

typedef struct {
    enum Mode mode;
    int json;
    /* The note being listed, as the engine named it at its onset. */
    int sounding;
    unsigned long notes;
    char name[TUNEPITCH_TUNER_NAME_SIZE];
    int midiNote;
    double onset, loudest;
    double hz[MAX_NOTE_ANALYSES], cents[MAX_NOTE_ANALYSES];
    size_t heard;
    char last[96]; /* the display's latest line, drawn or traced */
    int drawn;     /* a meter line is on the terminal */
} Output;

static int compareDoubles(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* The median as the engine takes it: the mean of the middle two of an
 * even count.  Sorts `v`. */
static double median(double *v, size_t n) {
    qsort(v, n, sizeof v[0], compareDoubles);
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/* Where one note ends and the next begins: a sounding display whose name
 * differs from the note being listed.  (A re-attack of the same pitch that
 * the engine signals belongs here too, so that --list and --trace count
 * the strokes.) */
/* Cents that print as zero at `step` print as +0.0, never -0.0: a note in
 * tune would otherwise flicker between the two. */
static double zeroWithoutSign(double cents, double step) { return fabs(cents) < step / 2 ? 0.0 : cents; }

/* A new note: the display's name changes, or the engine counts a new
 * note under the same name (the held note struck again). */
static int startsNote(const Output *o, const TunepitchDisplay *d) {
    return d->sounding && (!o->sounding || d->notes != o->notes || strcmp(d->name, o->name) != 0);
}

static void listNote(Output *o) {
    if (!o->sounding) return;
    o->sounding = 0;
    if (o->mode != LIST || o->heard == 0) return;
    const double hz = median(o->hz, o->heard), cents = median(o->cents, o->heard);
    /* Names are letters, digits, '#' and '-': nothing to escape. */
    if (o->json)
        emit("{\"time\": %.3f, \"name\": \"%s\", \"midi\": %d, \"hz\": %.3f, \"cents\": %.2f, \"level\": %.1f}\n",
             o->onset, o->name, o->midiNote, hz, cents, o->loudest);
    else
        emit("%.2f %s %d %.2f %+.1f\n", o->onset, o->name, o->midiNote, hz, zeroWithoutSign(cents, 0.1));
}

/* A needle from -50 to +50 cents, 5 cents a cell. */
static void meterLine(const TunepitchDisplay *d, char *line, size_t size) {
    if (!d->sounding) {
        snprintf(line, size, "-");
        return;
    }
    char meter[22];
    int needle = 10 + (int)lround(d->cents / 5.0);
    if (needle < 0) needle = 0;
    if (needle > 20) needle = 20;
    for (int i = 0; i < 21; ++i) meter[i] = i == 10 ? '|' : '-';
    meter[needle] = '*';
    meter[21] = '\0';
    snprintf(line, size, "%-4s %8.2f Hz  %+5.1f c  [%s]", d->name, d->frequency, zeroWithoutSign(d->cents, 0.1), meter);
}

static void show(Output *o, const TunepitchDisplay *d) {
    const int starts = startsNote(o, d);
    if (o->sounding && (!d->sounding || starts)) listNote(o);
    if (starts) {
        o->sounding = 1;
        o->notes = d->notes;
        memcpy(o->name, d->name, sizeof o->name);
        o->midiNote = d->midiNote;
        o->onset = d->time;
        o->loudest = d->level;
        o->heard = 0;
    }
    if (d->sounding && o->heard < MAX_NOTE_ANALYSES) {
        o->hz[o->heard] = d->frequency;
        o->cents[o->heard++] = d->cents;
        if (d->level > o->loudest) o->loudest = d->level;
    }

    char line[sizeof o->last];
    if (o->mode == TRACE) {
        if (d->sounding)
            snprintf(line, sizeof line, "%s %.3f %+.2f", d->name, d->frequency, zeroWithoutSign(d->cents, 0.01));
        else
            snprintf(line, sizeof line, "-");
        if (starts || strcmp(line, o->last) != 0) {
            if (o->json && d->sounding)
                emit(
                    "{\"time\": %.3f, \"name\": \"%s\", \"midi\": %d, \"hz\": %.3f, \"cents\": %.2f, \"level\": "
                    "%.1f}\n",
                    d->time, d->name, d->midiNote, d->frequency, d->cents, d->level);
            else if (o->json)
                emit(
                    "{\"time\": %.3f, \"name\": null, \"midi\": null, \"hz\": null, \"cents\": null, \"level\": "
                    "%.1f}\n",
                    d->time, d->level);
            else
                emit("%.3f %s\n", d->time, line);
            memcpy(o->last, line, sizeof line);
        }
    } else if (o->mode == METER) {
        meterLine(d, line, sizeof line);
        if (strcmp(line, o->last) != 0) {
            emit("\r%s\033[K", line);
            flushOut();
            memcpy(o->last, line, sizeof line);
            o->drawn = 1;
        }
    }
}

static void finish(Output *o) {
    listNote(o);
    if (o->drawn) emit("\n");
    closeOut();
}

/* ---- Input ---- */

typedef struct {
    TunepitchTuner *tuner;
    Output *output;
} Analysis;

/* In pieces of at most a hop, so that every analysis is shown. */
static void feed(Analysis *a, const float *mono, size_t count) {
    const size_t hop = tunepitchTunerHop(a->tuner);
    for (size_t at = 0; at < count; at += hop) {
        const size_t n = count - at < hop ? count - at : hop;
        if (tunepitchTunerProcess(a->tuner, mono + at, n) > 0) show(a->output, tunepitchTunerDisplay(a->tuner));
    }
}

/* One channel (from 1) of interleaved frames, or with `channel` 0 their
 * mix. */
static void toMono(const float *frames, size_t count, int channels, int channel, float *mono) {
    for (size_t i = 0; i < count; ++i) {
        const float *frame = frames + i * (size_t)channels;
        if (channel > 0) {
            mono[i] = frame[channel - 1];
            continue;
        }
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += frame[c];
        mono[i] = sum / (float)channels;
    }
}

static volatile sig_atomic_t interrupted;

static void onInterrupt(int signal) {
    (void)signal;
    interrupted = 1;
}

/* A recording, checked before anything else is set up: its rate decides
 * the tuner's. */
typedef struct {
    const char *path;
    SNDFILE *file;
    SF_INFO info;
    long long declaredEnd; /* the byte where the header says the audio ends, or -1 */
    long long size;        /* of a regular file, or -1 */
} Recording;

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

/* The byte at which the header of a WAV (RIFF, RIFX, RF64), Wave64, AIFF
 * or AU file says its audio ends, or -1 where it says nothing usable (a
 * streamed header's 0 or all-ones, another format).  libsndfile reads
 * what there is of a cut file and reports the frames it found, not those
 * declared, so a cut file is found by comparing this with the file's
 * size. */
static long long declaredEnd(int fd) {
    unsigned char h[40];
    if (pread(fd, h, 12, 0) != 12) return -1;
    const int riff = memcmp(h, "RIFF", 4) == 0, rifx = memcmp(h, "RIFX", 4) == 0, rf64 = memcmp(h, "RF64", 4) == 0;
    if ((riff || rifx || rf64) && memcmp(h + 8, "WAVE", 4) == 0) {
        unsigned long long dataSize64 = 0;
        for (long long at = 12; pread(fd, h, 8, at) == 8;) {
            const unsigned long long size = rifx ? bytesBE(h + 4, 4) : bytesLE(h + 4, 4);
            if (rf64 && memcmp(h, "ds64", 4) == 0 && pread(fd, h + 8, 24, at + 8) == 24)
                dataSize64 = bytesLE(h + 16, 8);
            if (memcmp(h, "data", 4) == 0) {
                const unsigned long long bytes = rf64 && size == 0xFFFFFFFFu ? dataSize64 : size;
                return bytes == 0 || bytes == 0xFFFFFFFFu ? -1 : at + 8 + (long long)bytes;
            }
            at += 8 + (long long)size + (long long)(size & 1);
        }
        return -1;
    }
    static const unsigned char w64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    static const unsigned char w64Guid[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    if (pread(fd, h, 16, 0) == 16 && memcmp(h, w64Riff, 16) == 0) {
        /* Chunks of a GUID and a 64-bit size that counts the 24-byte
         * head, each at a multiple of 8. */
        for (long long at = 40; pread(fd, h, 24, at) == 24;) {
            const unsigned long long size = bytesLE(h + 16, 8);
            if (size < 24) return -1;
            if (memcmp(h, "data", 4) == 0 && memcmp(h + 4, w64Guid, 12) == 0) return at + (long long)size;
            at += (long long)((size + 7) & ~7ull);
        }
        return -1;
    }
    if (memcmp(h, "FORM", 4) == 0 && (memcmp(h + 8, "AIFF", 4) == 0 || memcmp(h + 8, "AIFC", 4) == 0)) {
        for (long long at = 12; pread(fd, h, 8, at) == 8;) {
            const unsigned long long size = bytesBE(h + 4, 4);
            if (memcmp(h, "SSND", 4) == 0) return size == 0 ? -1 : at + 8 + (long long)size;
            at += 8 + (long long)size + (long long)(size & 1);
        }
        return -1;
    }
    if (memcmp(h, ".snd", 4) == 0) {
        const unsigned long long offset = bytesBE(h + 4, 4), size = bytesBE(h + 8, 4);
        return size == 0xFFFFFFFFu ? -1 : (long long)(offset + size);
    }
    return -1;
}

static Recording openRecording(const char *path) {
    Recording r = {path, NULL, {0}, -1, -1};
    const int fd = open(path, O_RDONLY);
    if (fd < 0) fail("%s: %s", path, strerror(errno));
    struct stat s;
    if (fstat(fd, &s) != 0) fail("%s: %s", path, strerror(errno));
    if (S_ISDIR(s.st_mode)) fail("%s: a directory, not a recording", path);
    const int pipe = S_ISFIFO(s.st_mode);
    if (S_ISREG(s.st_mode)) {
        r.size = (long long)s.st_size;
        r.declaredEnd = declaredEnd(fd);
    }
    r.file = sf_open_fd(fd, SFM_READ, &r.info, 1);
    if (r.file == NULL && pipe)
        fail(
            "%s: a pipe, and %s; through a pipe give WAV, AIFF or AU, or raw PCM on standard input (-) with "
            "--rate and --channels",
            path, sf_strerror(NULL));
    if (r.file == NULL) fail("%s: %s", path, sf_strerror(NULL));
    if (r.declaredEnd > r.size)
        fail("%s: the file is truncated: its header puts the end of the audio at byte %lld, the file has %lld", path,
             r.declaredEnd, r.size);
    if (r.info.channels < 1 || r.info.channels > MAX_CHANNELS) fail("%s: more than %d channels", path, MAX_CHANNELS);
    if (r.info.frames <= 0) fail("%s: no audio in the file", path);
    if (r.info.samplerate < TUNEPITCH_TUNER_MIN_RATE || r.info.samplerate > TUNEPITCH_TUNER_MAX_RATE)
        fail("%s: the sample rate, %d Hz, is out of range (%d to %d Hz)", path, r.info.samplerate,
             TUNEPITCH_TUNER_MIN_RATE, TUNEPITCH_TUNER_MAX_RATE);
    return r;
}

static void tuneFile(Recording *r, int channel, Analysis *a) {
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    sf_count_t n, total = 0;
    while (!interrupted && (n = sf_readf_float(r->file, frames, BLOCK)) > 0) {
        toMono(frames, (size_t)n, r->info.channels, channel, mono);
        feed(a, mono, (size_t)n);
        total += n;
    }
    /* Frames the header declares and the file lacks, also when it was cut
     * while being read; libsndfile's own error, if any, with them. */
    const int error = sf_error(r->file) != SF_ERR_NO_ERROR;
    if (!interrupted && total < r->info.frames)
        fail("%s: the file is truncated or damaged: %lld of %lld frames read%s%s%s", r->path, (long long)total,
             (long long)r->info.frames, error ? " (" : "", error ? sf_strerror(r->file) : "", error ? ")" : "");
    if (!interrupted && error) fail("%s: %s", r->path, sf_strerror(r->file));
    sf_close(r->file);
}

static void tuneStdin(int channels, int channel, Analysis *a) {
    static unsigned char bytes[BLOCK * MAX_CHANNELS * 2];
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    const size_t frameBytes = 2 * (size_t)channels;
    size_t carried = 0; /* bytes of a partial frame at the start of `bytes` */
    while (!interrupted) {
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
        feed(a, mono, count);
    }
    if (!interrupted && carried > 0)
        fail(
            "standard input: %zu byte%s left over after the last whole frame (a frame is %zu bytes: %d channel%s of "
            "16 bits)",
            carried, carried == 1 ? "" : "s", frameBytes, channels, channels == 1 ? "" : "s");
}

#if defined(TUNEPITCH_HAVE_PORTAUDIO)
/* PortAudio's hosts (ALSA, JACK) print their probing on standard error;
 * it goes to /dev/null while PortAudio looks, and the tuner's own
 * messages come after. */
static int quiet(void) {
    fflush(stderr);
    const int saved = dup(2), null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 2);
        close(null);
    }
    return saved;
}

static void loud(int saved) {
    if (saved < 0) return;
    dup2(saved, 2);
    close(saved);
}

static void startPortAudio(void) {
    const int saved = quiet();
    const PaError e = Pa_Initialize();
    loud(saved);
    if (e != paNoError) fail("cannot start PortAudio: %s", Pa_GetErrorText(e));
}

static void stopPortAudio(void) {
    const int saved = quiet();
    Pa_Terminate();
    loud(saved);
}

/* PortAudio's failures end the program after PortAudio has ended. */
#  if defined(__GNUC__)
__attribute__((format(printf, 1, 2), noreturn))
#  endif
static void
failAudio(const char *format, ...) {
    /* Formatted first: device names belong to PortAudio. */
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    stopPortAudio();
    fail("%s", message);
}

static int channelsOf(const PaDeviceInfo *info, int input) {
    return input ? info->maxInputChannels : info->maxOutputChannels;
}

static int containsIgnoringCase(const char *text, const char *part) {
    const size_t n = strlen(part);
    for (; *text != '\0'; ++text) {
        size_t i = 0;
        while (i < n && text[i] != '\0' && tolower((unsigned char)text[i]) == tolower((unsigned char)part[i])) ++i;
        if (i == n) return 1;
    }
    return n == 0;
}

static int allDigits(const char *text) {
    if (*text == '\0') return 0;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return 0;
    return 1;
}

/* The device `wanted` names, for capture (`input`) or playback: its number,
 * or the one device of that direction whose name holds it (ignoring case;
 * a name equal to it wins over names that hold it).  NULL: the default. */
static PaDeviceIndex chooseDevice(const char *wanted, int input) {
    const char *what = input ? "capture" : "playback";
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (wanted == NULL) {
        const PaDeviceIndex d = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        if (d == paNoDevice) failAudio("no %s device", what);
        return d;
    }
    if (allDigits(wanted)) {
        const long n = strlen(wanted) < 6 ? strtol(wanted, NULL, 10) : -1;
        if (n < 0 || n >= count) failAudio("--device %s: no device has that number (0 to %d)", wanted, count - 1);
        if (channelsOf(Pa_GetDeviceInfo((PaDeviceIndex)n), input) < 1)
            failAudio("--device %s: %s has no %s channel", wanted, Pa_GetDeviceInfo((PaDeviceIndex)n)->name, what);
        return (PaDeviceIndex)n;
    }
    PaDeviceIndex found = paNoDevice;
    int matches = 0;
    for (PaDeviceIndex d = 0; d < count; ++d) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(d);
        if (channelsOf(info, input) < 1 || !containsIgnoringCase(info->name, wanted)) continue;
        if (strcmp(info->name, wanted) == 0) return d;
        found = d;
        ++matches;
    }
    if (matches == 0) failAudio("--device %s: no %s device's name holds it (--list-devices lists them)", wanted, what);
    if (matches > 1) {
        char names[1024] = "";
        for (PaDeviceIndex d = 0; d < count; ++d) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(d);
            if (channelsOf(info, input) < 1 || !containsIgnoringCase(info->name, wanted)) continue;
            const size_t used = strlen(names);
            snprintf(names + used, sizeof names - used, "%s%d %s", used ? ", " : "", d, info->name);
        }
        failAudio("--device %s: %d %s devices match (%s); give its number or more of its name", wanted, matches, what,
                  names);
    }
    return found;
}

/* A device's own rate where the tuner takes it. */
static double rateOf(const PaDeviceInfo *info) {
    const double rate = info->defaultSampleRate;
    return rate >= TUNEPITCH_TUNER_MIN_RATE && rate <= TUNEPITCH_TUNER_MAX_RATE ? rate : 48000.0;
}

static void listDevices(void) {
    startPortAudio();
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (count < 0) failAudio("cannot list the devices: %s", Pa_GetErrorText(count));
    const PaDeviceIndex in = Pa_GetDefaultInputDevice(), out = Pa_GetDefaultOutputDevice();
    emit("number  inputs  outputs  rate    default  name\n");
    for (PaDeviceIndex d = 0; d < count; ++d) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(d);
        const char *marks = d == in && d == out ? "in,out" : d == in ? "in" : d == out ? "out" : "-";
        emit("%6d  %6d  %7d  %6.0f  %-7s  %s\n", d, info->maxInputChannels, info->maxOutputChannels,
             info->defaultSampleRate, marks, info->name);
    }
    stopPortAudio();
}

/* Opens a device's stream: `channels` of input, or of output.  The only
 * output is the reference tone, which gains nothing from a short buffer
 * and with a long one rides out a busy machine without a gap. */
static PaStream *openStream(PaDeviceIndex device, int input, int channels, double rate, unsigned long frames) {
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    PaStreamParameters p;
    memset(&p, 0, sizeof p);
    p.device = device;
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultHighOutputLatency;
    PaStream *stream = NULL;
    const int saved = quiet();
    PaError e = Pa_OpenStream(&stream, input ? &p : NULL, input ? NULL : &p, rate, frames, paNoFlag, NULL, NULL);
    if (e == paNoError) e = Pa_StartStream(stream);
    loud(saved);
    if (e != paNoError) failAudio("cannot open %s: %s", info->name, Pa_GetErrorText(e));
    return stream;
}

/* The rate the tuner must run at to tune `device`, before the tuner is
 * made. */
static double captureRate(const char *wanted) {
    startPortAudio();
    const double rate = rateOf(Pa_GetDeviceInfo(chooseDevice(wanted, 1)));
    stopPortAudio();
    return rate;
}

static void tuneDevice(const char *wanted, int channel, double rate, Analysis *a) {
    startPortAudio();
    const PaDeviceIndex device = chooseDevice(wanted, 1);
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    /* One channel as the device mixes it; for --channel N at least two,
     * so that the device does not mix them into the first. */
    const int channels = channel == 0 ? 1 : channel > 1 || info->maxInputChannels < 2 ? channel : 2;
    if (channel > info->maxInputChannels)
        failAudio("--channel %d: %s has %d input channel%s", channel, info->name, info->maxInputChannels,
                  info->maxInputChannels == 1 ? "" : "s");
    size_t hop = tunepitchTunerHop(a->tuner);
    if (hop > BLOCK) hop = BLOCK;
    PaStream *stream = openStream(device, 1, channels, rate, hop);
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    PaError e = paNoError;
    while (!interrupted) {
        e = Pa_ReadStream(stream, frames, hop);
        if (e != paNoError && e != paInputOverflowed) break;
        toMono(frames, hop, channels, channel, mono);
        feed(a, mono, hop);
    }
    stopPortAudio();
    if (!interrupted) fail("capture stopped: %s", Pa_GetErrorText(e));
}

/* A sine at `hz` on the device until Ctrl-C, faded in and out. */
static void playTone(const char *wanted, double hz) {
    startPortAudio();
    const PaDeviceIndex device = chooseDevice(wanted, 0);
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    const int channels = info->maxOutputChannels < 2 ? 1 : 2;
    const double rate = rateOf(info);
    enum { FRAMES = 512 };
    PaStream *stream = openStream(device, 0, channels, rate, FRAMES);
    static float block[FRAMES * 2];
    const double step = 2.0 * PI * hz / rate, fade = TONE_FADE_SECONDS * rate;
    double phase = 0.0, gain = 0.0;
    for (int stopping = 0; !stopping || gain > 0.0;) {
        stopping = interrupted;
        for (int i = 0; i < FRAMES; ++i) {
            gain += (stopping ? -1.0 : 1.0) / fade;
            gain = gain < 0.0 ? 0.0 : gain > 1.0 ? 1.0 : gain;
            const float s = (float)(TONE_PEAK * gain * sin(phase));
            phase = fmod(phase + step, 2.0 * PI);
            for (int c = 0; c < channels; ++c) block[i * channels + c] = s;
        }
        const PaError e = Pa_WriteStream(stream, block, FRAMES);
        if (e != paNoError && e != paOutputUnderflowed) failAudio("playback stopped: %s", Pa_GetErrorText(e));
    }
    Pa_StopStream(stream);
    stopPortAudio();
}
#endif

/* ---- The command line ---- */

/* Plain decimal only: digits, a '-' first where `negative`, and a point
 * with digits after it where `fraction`; no '+', space, hex, exponent,
 * infinity or NaN, which strtod would take. */
static int plainDecimal(const char *text, int negative, int fraction) {
    const char *p = text;
    if (negative && *p == '-') ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == digits) return 0;
    if (fraction && *p == '.') {
        const char *after = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == after) return 0;
    }
    return *p == '\0';
}

static int wholeNumber(const char *option, const char *value, int lo, int hi) {
    if (!plainDecimal(value, lo < 0, 0) || strlen(value) > 9 || atol(value) < lo || atol(value) > hi)
        misused("%s %s: give a whole number from %d to %d", option, value, lo, hi);
    return (int)atol(value);
}

static double decimalNumber(const char *option, const char *value, double lo, double hi) {
    const double v = plainDecimal(value, 0, 1) ? strtod(value, NULL) : NAN;
    if (!(v >= lo && v <= hi)) misused("%s %s: give a number from %g to %g, in plain decimal", option, value, lo, hi);
    return v;
}

/* The sounding frequency of a written note NAME ("C4", "F#3", "Bb2") at
 * the reference `a4` on an instrument transposed by `transpose`, named
 * through the library; 0 for a name it does not read. */
static double toneOf(const Library *l, const char *name, double a4, int transpose) {
    const size_t n = strlen(name);
    const int modifier = n == 3 && (name[1] == '#' || name[1] == 'b');
    if (!(n == 2 || modifier) || !isdigit((unsigned char)name[n - 1])) return 0.0;
    char text[4];
    memcpy(text, name, n + 1);
    const double table = l->pitchStringToFreq(text);
    if (!(table > 0.0)) return 0.0;
    /* The library's table at 440 Hz, snapped to its exact pitch and moved
     * to the reference, as the engine names notes. */
    const double pitch = l->naming.approxFreqToPitchFreq(table) * (a4 / 440.0);
    return pitch * pow(2.0, -transpose / 12.0);
}

/* Descriptors 0 to 2 kept taken, so that no file opened later becomes
 * standard output; a closed standard output stays unwritable (read-only
 * /dev/null), so that writing to it fails as it would have. */
static void holdStandardDescriptors(void) {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) close(held);
        }
}

int main(int argc, char **argv) {
    holdStandardDescriptors();
    enum Mode mode = isatty(1) ? METER : LIST;
    int channels = 0, channel = 0, transpose = 0, flats = 0, json = 0, listing = 0, tone = 0;
    double a4 = 440.0, rate = 0.0;
    const char *input = NULL, *device = NULL, *toneName = NULL;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            usage(stdout);
            closeOut();
            return 0;
        } else if (strcmp(arg, "--version") == 0) {
            emit("tunepitch-tune %d.%d.%d\n", TUNEPITCH_VERSION_MAJOR, TUNEPITCH_VERSION_MINOR,
                 TUNEPITCH_VERSION_PATCH);
            closeOut();
            return 0;
        } else if (strcmp(arg, "--list") == 0) {
            mode = LIST;
        } else if (strcmp(arg, "--trace") == 0) {
            mode = TRACE;
        } else if (strcmp(arg, "--json") == 0) {
            json = 1;
        } else if (strcmp(arg, "--flats") == 0) {
            flats = 1;
        } else if (strcmp(arg, "--list-devices") == 0) {
            listing = 1;
        } else if (strcmp(arg, "--tone") == 0) {
            tone = 1;
            if (i + 1 < argc && argv[i + 1][0] != '-') toneName = argv[++i];
        } else if (strcmp(arg, "--a4") == 0 || strcmp(arg, "--rate") == 0 || strcmp(arg, "--channels") == 0 ||
                   strcmp(arg, "--channel") == 0 || strcmp(arg, "--transpose") == 0 || strcmp(arg, "--device") == 0) {
            if (i + 1 >= argc) misused("%s needs a value", arg);
            const char *value = argv[++i];
            if (strcmp(arg, "--a4") == 0)
                a4 = decimalNumber(arg, value, TUNEPITCH_TUNER_MIN_A4, TUNEPITCH_TUNER_MAX_A4);
            else if (strcmp(arg, "--rate") == 0)
                rate = wholeNumber(arg, value, TUNEPITCH_TUNER_MIN_RATE, TUNEPITCH_TUNER_MAX_RATE);
            else if (strcmp(arg, "--channels") == 0)
                channels = wholeNumber(arg, value, 1, MAX_CHANNELS);
            else if (strcmp(arg, "--channel") == 0)
                channel = wholeNumber(arg, value, 1, MAX_CHANNELS);
            else if (strcmp(arg, "--transpose") == 0)
                transpose = wholeNumber(arg, value, TUNEPITCH_TUNER_MIN_TRANSPOSE, TUNEPITCH_TUNER_MAX_TRANSPOSE);
            else
                device = value;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            misused("unknown option %s", arg);
        } else if (input == NULL) {
            input = arg;
        } else {
            misused("one input at a time: %s and %s", input, arg);
        }
    }
    if (json && mode == METER) mode = LIST;
    const int fromStdin = input != NULL && strcmp(input, "-") == 0;
    if (fromStdin && (rate == 0.0 || channels == 0)) misused("standard input needs --rate and --channels");
    if (!fromStdin && (rate != 0.0 || channels != 0)) misused("--rate and --channels are for standard input (-)");
    if (fromStdin && channel > channels)
        misused("--channel %d: standard input has %d channel%s", channel, channels, channels == 1 ? "" : "s");
    if (device != NULL && input != NULL) misused("--device is for a capture device or --tone, not for %s", input);
    if ((tone || listing) && input != NULL) misused("%s takes no input", tone ? "--tone" : "--list-devices");

    if (listing || tone || input == NULL) {
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
        if (listing) {
            listDevices();
            closeOut();
            return 0;
        }
#else
        fail("built without PortAudio: no device; give a file, or - for standard input");
#endif
    }

    const Library library = loadLibrary();
    /* Ctrl-C ends the meter line, the note list and the tone as the end of
     * input does. */
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);

    if (tone) {
        const double hz = toneName != NULL ? toneOf(&library, toneName, a4, transpose) : a4;
        if (!(hz > 0.0)) misused("--tone %s: not a note name (C4, F#3, Bb2)", toneName);
        emit("%s %.2f Hz\n", toneName != NULL ? toneName : "A4", hz);
        flushOut();
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
        playTone(device, hz);
#endif
        closeOut();
        return interrupted ? 130 : 0;
    }

    Recording recording = {NULL, NULL, {0}, -1, -1};
    if (input != NULL && !fromStdin) {
        recording = openRecording(input);
        rate = recording.info.samplerate;
        if (channel > recording.info.channels)
            fail("--channel %d: %s has %d channel%s", channel, input, recording.info.channels,
                 recording.info.channels == 1 ? "" : "s");
    }
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
    if (input == NULL) rate = captureRate(device);
#endif

    static Output output;
    output.mode = mode;
    output.json = json;
    Analysis a = {tunepitchTunerCreate(rate, &library.naming), &output};
    if (a.tuner == NULL) fail("out of memory");
    tunepitchTunerSetReference(a.tuner, a4);
    tunepitchTunerSetTranspose(a.tuner, transpose);
    tunepitchTunerSetFlats(a.tuner, flats);

    if (fromStdin) {
        tuneStdin(channels, channel, &a);
    } else if (input != NULL) {
        tuneFile(&recording, channel, &a);
    } else {
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
        tuneDevice(device, channel, rate, &a);
#endif
    }
    finish(&output);
    tunepitchTunerDestroy(a.tuner);
    return interrupted ? 130 : 0;
}
