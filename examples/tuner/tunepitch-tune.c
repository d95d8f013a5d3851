/* SPDX-License-Identifier: MIT */
/*
 * tunepitch-tune: a tuner, and a model of the host code around the
 * library's calls.  It reads a recording, raw PCM from a pipe or the
 * microphone, detects each frame's pitch (pitch_detector.c), names it with
 * the library, loaded at run time as a host loads it, and shows the note
 * with its cents on a needle meter.
 *
 *   tunepitch-tune [--list] [--a4 HZ] FILE
 *   tunepitch-tune [--list] [--a4 HZ] --rate HZ --channels N -    (16-bit PCM on stdin)
 *   tunepitch-tune [--list] [--a4 HZ]                              (the default capture device)
 *
 * On a terminal one line is redrawn while a note sounds.  Otherwise, or
 * with --list, each stable note is one line: onset in seconds, name, MIDI
 * note, median Hz, cents.
 */
#define _POSIX_C_SOURCE 200809L /* read, isatty */ /* NOLINT(bugprone-reserved-identifier) */

#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <sndfile.h>
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
#  include <portaudio.h>
#endif

#include "library_loader.h"
#include "pitch_detector.h"

/* A note holds once this many successive frames agree on it. */
#define STABLE_FRAMES 4
/* A note an octave away from the held one, the detector's commonest
 * error on a weak fundamental, must agree this much longer to take over. */
#define OCTAVE_JUMP_FRAMES (4 * STABLE_FRAMES)
/* A held note ends after this many frames without it. */
#define END_FRAMES 20
/* The most frames a held note keeps for its median. */
#define MAX_NOTE_FRAMES 4096

static double (*approxFreqToPitchFreq)(double);
static char *(*approxFreqToPitchString)(double);
static int (*pitchStringToMidiNote)(char *);

static void fail(const char *format, const char *detail) {
    fprintf(stderr, "tunepitch-tune: ");
    fprintf(stderr, format, detail);
    fputc('\n', stderr);
    exit(1);
}

static void usage(void) {
    fputs(
        "usage: tunepitch-tune [--list] [--a4 HZ] FILE\n"
        "       tunepitch-tune [--list] [--a4 HZ] --rate HZ --channels N -   (16-bit PCM on stdin)\n"
        "       tunepitch-tune [--list] [--a4 HZ]                             (the default capture device)\n",
        stderr);
    exit(2);
}

static void loadLibrary(void) {
    void *library = tunepitchLoad();
    if (library == NULL) fail("cannot load " TUNEPITCH_LIBRARY_FILE ": %s", tunepitchLoadError());
    if (!tunepitchFind(library, "convertApproxFreqToPitchFreq", &approxFreqToPitchFreq) ||
        !tunepitchFind(library, "convertApproxFreqToPitchString", &approxFreqToPitchString) ||
        !tunepitchFind(library, "convertPitchStringToMidiNote", &pitchStringToMidiNote))
        fail("%s lacks a function", TUNEPITCH_LIBRARY_FILE);
}

/* What the library says of one measured frequency, at reference pitch
 * `a4`: the tables are fixed at A4 = 440 Hz, so the measurement is scaled
 * into them and the pitch frequency back out. */
typedef struct {
    char name[5]; /* "" for no pitch */
    double pitchHz;
} Named;

static Named nameOf(double measured, double a4) {
    Named n = {"", 0.0};
    if (measured <= 0.0) return n;
    const double scaled = measured * (440.0 / a4);
    const char *name = approxFreqToPitchString(scaled); /* valid until the next call: copied */
    n.pitchHz = approxFreqToPitchFreq(scaled) * (a4 / 440.0);
    if (name[0] == '\0' || n.pitchHz <= 0.0) return n;
    memcpy(n.name, name, sizeof n.name);
    return n;
}

static double cents(double measured, double pitch) { return 1200.0 * log2(measured / pitch); }

/* ---- Output ---- */

typedef struct {
    int list; /* one line per stable note */
    double a4;
    double rate;
    size_t hop;
    long frame; /* frames analysed so far */
    /* The candidate: the name the latest frames agree on. */
    char candidate[5];
    int agreeing;
    long candidateStart;
    /* The held note, once stable. */
    char held[5];
    long heldStart;
    double heldHz[MAX_NOTE_FRAMES];
    int heldCount;
    int missing; /* frames since the held note was last seen */
    int drawn;   /* a meter line is on the terminal */
} Tracker;

static int compareDoubles(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static void finishNote(Tracker *t) {
    if (t->held[0] == '\0') return;
    if (t->list) {
        qsort(t->heldHz, (size_t)t->heldCount, sizeof t->heldHz[0], compareDoubles);
        const double median = t->heldHz[t->heldCount / 2];
        const Named n = nameOf(median, t->a4);
        printf("%.2f %s %d %.2f %+.1f\n", (double)t->heldStart * (double)t->hop / t->rate, t->held,
               pitchStringToMidiNote(t->held), median, n.pitchHz > 0.0 ? cents(median, n.pitchHz) : 0.0);
        fflush(stdout);
    }
    t->held[0] = '\0';
    t->heldCount = 0;
}

/* A needle meter from -50 to +50 cents, 5 cents a cell. */
static void drawMeter(double measured, const Named *n) {
    char meter[22];
    const double c = cents(measured, n->pitchHz);
    int needle = 10 + (int)lround(c / 5.0);
    if (needle < 0) needle = 0;
    if (needle > 20) needle = 20;
    for (int i = 0; i < 21; ++i) meter[i] = i == 10 ? '|' : '-';
    meter[needle] = '*';
    meter[21] = '\0';
    printf("\r%-4s %8.2f Hz  %+5.1f c  [%s]\033[K", n->name, measured, c, meter);
    fflush(stdout);
}

/* The same letter and modifier in another octave. */
static int octaveApart(const char *a, const char *b) {
    if (a[0] == '\0' || b[0] == '\0') return 0;
    const int modA = a[1] == '#', modB = b[1] == '#';
    return a[0] == b[0] && modA == modB && strcmp(a + 1 + modA, b + 1 + modB) != 0;
}

static void track(Tracker *t, double measured) {
    const Named n = nameOf(measured, t->a4);
    if (strcmp(n.name, t->candidate) == 0) {
        ++t->agreeing;
    } else {
        memcpy(t->candidate, n.name, sizeof t->candidate);
        t->agreeing = 1;
        t->candidateStart = t->frame;
    }
    if (t->held[0] != '\0' && strcmp(n.name, t->held) == 0) {
        t->missing = 0;
    } else if (n.name[0] != '\0' &&
               t->agreeing >= (octaveApart(n.name, t->held) ? OCTAVE_JUMP_FRAMES : STABLE_FRAMES)) {
        finishNote(t); /* another note is stable: the held one has ended */
        memcpy(t->held, n.name, sizeof t->held);
        t->heldStart = t->candidateStart;
        t->missing = 0;
    } else {
        /* Silence, noise or a passing other name: a decaying note flickers,
         * so it ends only after a while without it. */
        if (t->held[0] != '\0' && ++t->missing >= END_FRAMES) finishNote(t);
        ++t->frame;
        return;
    }
    if (t->heldCount < MAX_NOTE_FRAMES) t->heldHz[t->heldCount++] = measured;
    if (!t->list) {
        drawMeter(measured, &n);
        t->drawn = 1;
    }
    ++t->frame;
}

/* ---- Input: a ring of mono samples, analysed every hop ---- */

typedef struct {
    PitchDetector *detector;
    float *samples;
    size_t window, filled;
    Tracker *tracker;
} Analysis;

static void feed(Analysis *a, const float *mono, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        a->samples[a->filled++] = mono[i];
        if (a->filled == a->window) {
            track(a->tracker, pitchDetectorAnalyse(a->detector, a->samples));
            const size_t hop = a->tracker->hop;
            memmove(a->samples, a->samples + hop, (a->window - hop) * sizeof *a->samples);
            a->filled -= hop;
        }
    }
}

static void mixDown(const float *frames, size_t count, int channels, float *mono) {
    for (size_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += frames[i * (size_t)channels + (size_t)c];
        mono[i] = sum / (float)channels;
    }
}

#define BLOCK 4096

/* A recording, checked before anything else is set up: its rate decides
 * the detector's. */
typedef struct {
    const char *path;
    SNDFILE *file;
    SF_INFO info;
} Recording;

static Recording openRecording(const char *path) {
    Recording r = {path, NULL, {0}};
    r.file = sf_open(path, SFM_READ, &r.info);
    if (r.file == NULL) fail("%s", sf_strerror(NULL));
    char log[2048];
    sf_command(r.file, SFC_GET_LOG_INFO, log, sizeof log);
    if (strstr(log, "larger than") != NULL || strstr(log, "truncated") != NULL) fail("%s: the file is truncated", path);
    if (r.info.frames <= 0) fail("%s: no audio in the file", path);
    return r;
}

static void tuneFile(Recording *r, Analysis *a) {
    float *frames = malloc(sizeof(float) * BLOCK * (size_t)r->info.channels);
    float mono[BLOCK];
    if (frames == NULL) fail("%s", "out of memory");
    sf_count_t n, total = 0;
    while ((n = sf_readf_float(r->file, frames, BLOCK)) > 0) {
        mixDown(frames, (size_t)n, r->info.channels, mono);
        feed(a, mono, (size_t)n);
        total += n;
    }
    if (total < r->info.frames) fail("%s: the file is truncated", r->path);
    free(frames);
    sf_close(r->file);
}

static void tuneStdin(int channels, Analysis *a) {
    int16_t pcm[BLOCK * 8];
    static float frames[BLOCK * 8], mono[BLOCK * 8];
    const size_t frameBytes = sizeof(int16_t) * (size_t)channels;
    unsigned char partial[16];
    size_t carried = 0;
    for (;;) {
        unsigned char *bytes = (unsigned char *)pcm;
        memcpy(bytes, partial, carried);
        ssize_t got = read(0, bytes + carried, sizeof pcm - carried);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("cannot read standard input: %s", strerror(errno));
        if (got == 0) break;
        const size_t available = carried + (size_t)got, count = available / frameBytes;
        carried = available - count * frameBytes;
        for (size_t i = 0; i < count * (size_t)channels; ++i) {
            const unsigned char *p = bytes + 2 * i; /* little-endian, as arecord and synthesizers write it */
            frames[i] = (float)(int16_t)(p[0] | p[1] << 8) / 32768.0f;
        }
        memcpy(partial, bytes + count * frameBytes, carried);
        mixDown(frames, count, channels, mono);
        feed(a, mono, count);
    }
}

#if defined(TUNEPITCH_HAVE_PORTAUDIO)
static void tuneMicrophone(double rate, Analysis *a) {
    PaError e = Pa_Initialize();
    if (e != paNoError) fail("cannot start PortAudio: %s", Pa_GetErrorText(e));
    if (Pa_GetDefaultInputDevice() == paNoDevice) {
        Pa_Terminate();
        fail("%s", "no capture device");
    }
    PaStream *stream;
    e = Pa_OpenDefaultStream(&stream, 1, 0, paFloat32, rate, 512, NULL, NULL);
    if (e == paNoError) e = Pa_StartStream(stream);
    if (e != paNoError) {
        Pa_Terminate();
        fail("cannot open the capture device: %s", Pa_GetErrorText(e));
    }
    float block[512];
    for (;;) {
        e = Pa_ReadStream(stream, block, 512);
        if (e != paNoError && e != paInputOverflowed) break;
        feed(a, block, 512);
    }
    Pa_Terminate();
    fail("capture stopped: %s", Pa_GetErrorText(e));
}
#endif

int main(int argc, char **argv) {
    int list = !isatty(1), channels = 0;
    double a4 = 440.0, rate = 0.0;
    const char *input = NULL;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        char *end;
        if (strcmp(arg, "--list") == 0) {
            list = 1;
        } else if (strcmp(arg, "--a4") == 0 && i + 1 < argc) {
            a4 = strtod(argv[++i], &end);
            if (*end != '\0' || !(a4 >= 415.0 && a4 <= 466.0)) fail("--a4 %s: give 415 to 466 Hz", argv[i]);
        } else if (strcmp(arg, "--rate") == 0 && i + 1 < argc) {
            rate = strtod(argv[++i], &end);
            if (*end != '\0' || !(rate >= 8000.0 && rate <= 192000.0)) fail("--rate %s: give 8000 to 192000", argv[i]);
        } else if (strcmp(arg, "--channels") == 0 && i + 1 < argc) {
            channels = (int)strtol(argv[++i], &end, 10);
            if (*end != '\0' || channels < 1 || channels > 8) fail("--channels %s: give 1 to 8", argv[i]);
        } else if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr, "tunepitch-tune: unknown option %s\n", arg);
            usage();
        } else if (input == NULL) {
            input = arg;
        } else {
            usage();
        }
    }
    const int fromStdin = input != NULL && strcmp(input, "-") == 0;
    if (fromStdin && (rate == 0.0 || channels == 0)) fail("%s", "standard input needs --rate and --channels");
    if (!fromStdin && (rate != 0.0 || channels != 0)) fail("%s", "--rate and --channels are for standard input (-)");

    Analysis a;
    memset(&a, 0, sizeof a);
    Recording recording = {NULL, NULL, {0}};
    if (input != NULL && !fromStdin) {
        recording = openRecording(input);
        rate = recording.info.samplerate;
    }
    if (input == NULL) rate = 44100.0;
    loadLibrary();

    static Tracker tracker;
    tracker.list = list;
    tracker.a4 = a4;
    tracker.rate = rate;
    a.detector = pitchDetectorCreate(rate);
    if (a.detector == NULL) fail("%s", "the sample rate is out of range (8000 to 192000 Hz)");
    tracker.hop = pitchDetectorHop(a.detector);
    a.window = pitchDetectorWindow(a.detector);
    a.samples = calloc(a.window, sizeof *a.samples);
    a.tracker = &tracker;
    if (a.samples == NULL) fail("%s", "out of memory");

    if (fromStdin) {
        tuneStdin(channels, &a);
    } else if (input != NULL) {
        tuneFile(&recording, &a);
    } else {
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
        tuneMicrophone(rate, &a);
#else
        fail("%s", "built without PortAudio: give a file, or - for standard input");
#endif
    }
    finishNote(&tracker);
    if (tracker.drawn) putchar('\n');
    pitchDetectorDestroy(a.detector);
    free(a.samples);
    return 0;
}
