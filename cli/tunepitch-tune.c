/* SPDX-License-Identifier: MIT */
/*
 * tunepitch-tune: a tuner, and a model of a host around the library.  It
 * reads a recording, raw PCM from a pipe or the microphone, feeds it to
 * the tuner engine (which names notes with the library, loaded at run time
 * as a host loads it) and shows what the engine shows.
 *
 *   tunepitch-tune [--list | --trace] [--a4 HZ] FILE
 *   tunepitch-tune [--list | --trace] [--a4 HZ] --rate HZ --channels N -   (16-bit PCM on stdin)
 *   tunepitch-tune [--list | --trace] [--a4 HZ]                             (the default capture device)
 *
 * On a terminal one line is redrawn as the display changes.  Otherwise, or
 * with --list, each note is one line when it ends: onset in seconds, name,
 * MIDI note, median Hz, cents.  --trace writes a line for each change of
 * the display: the time of the end of the analysed audio, then the name,
 * Hz and cents, or "-" for no note.
 */
#define _POSIX_C_SOURCE 200809L /* read, isatty, sigaction, dup */ /* NOLINT(bugprone-reserved-identifier) */

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdarg.h>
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
#include "tunepitch_tuner.h"

#define MAX_CHANNELS 8
/* The most analyses a note keeps for its median in --list: 6 minutes. */
#define MAX_NOTE_ANALYSES 65536

static const char usageText[] =
    "usage: tunepitch-tune [--list | --trace] [--a4 HZ] FILE\n"
    "       tunepitch-tune [--list | --trace] [--a4 HZ] --rate HZ --channels N -   (16-bit PCM on stdin)\n"
    "       tunepitch-tune [--list | --trace] [--a4 HZ]                             (the default capture device)\n"
    "  --list      one line per note when it ends: onset s, name, MIDI note, median Hz, cents\n"
    "  --trace     one line per change of the display: time s, then name Hz cents, or -\n"
    "  --a4 HZ     the reference pitch, 415 to 466 (440)\n"
    "  --rate HZ, --channels N   the format of raw PCM on standard input (8000 to 192000 Hz, 1 to 8)\n";

/* A message on standard error, printf-style after the program's name, and
 * exit status 1. */
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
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

static void usage(void) {
    fputs(usageText, stderr);
    exit(2);
}

static int (*pitchStringToMidiNote)(char *);

static TunepitchNaming loadLibrary(void) {
    TunepitchNaming naming = {NULL, NULL};
    void *library = tunepitchLoad();
    if (library == NULL) fail("cannot load " TUNEPITCH_LIBRARY_FILE ": %s", tunepitchLoadError());
    if (!tunepitchFind(library, "convertApproxFreqToPitchFreq", &naming.approxFreqToPitchFreq) ||
        !tunepitchFind(library, "convertApproxFreqToPitchString", &naming.approxFreqToPitchString) ||
        !tunepitchFind(library, "convertPitchStringToMidiNote", &pitchStringToMidiNote))
        fail("%s lacks a function", TUNEPITCH_LIBRARY_FILE);
    return naming;
}

/* ---- Output: what the display shows, three ways ---- */

enum Mode { METER, LIST, TRACE };

typedef struct {
    enum Mode mode;
    /* The note being listed. */
    int sounding;
    char name[8];
    double onset, pitch;
    double heard[MAX_NOTE_ANALYSES];
    size_t heardCount;
    char last[64]; /* the display's latest line, drawn or traced */
    int drawn;     /* a meter line is on the terminal */
} Output;

static int compareDoubles(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static void listNote(Output *o) {
    if (!o->sounding) return;
    o->sounding = 0;
    if (o->mode != LIST || o->heardCount == 0) return;
    qsort(o->heard, o->heardCount, sizeof o->heard[0], compareDoubles);
    const double median = o->heard[o->heardCount / 2];
    printf("%.2f %s %d %.2f %+.1f\n", o->onset, o->name, pitchStringToMidiNote(o->name), median,
           1200.0 * log2(median / o->pitch));
    fflush(stdout);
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
    snprintf(line, size, "%-4s %8.2f Hz  %+5.1f c  [%s]", d->name, d->frequency, d->cents, meter);
}

static void show(Output *o, const TunepitchDisplay *d) {
    if (o->sounding && (!d->sounding || strcmp(d->name, o->name) != 0)) listNote(o);
    if (d->sounding && !o->sounding) {
        o->sounding = 1;
        memcpy(o->name, d->name, sizeof o->name);
        o->onset = d->time;
        o->pitch = d->frequency / pow(2.0, d->cents / 1200.0);
        o->heardCount = 0;
    }
    if (d->sounding && o->heardCount < MAX_NOTE_ANALYSES) o->heard[o->heardCount++] = d->frequency;

    char line[64];
    if (o->mode == TRACE) {
        if (d->sounding)
            snprintf(line, sizeof line, "%s %.3f %+.2f", d->name, d->frequency, d->cents);
        else
            snprintf(line, sizeof line, "-");
        if (strcmp(line, o->last) != 0) {
            printf("%.3f %s\n", d->time, line);
            memcpy(o->last, line, sizeof line);
        }
    } else if (o->mode == METER) {
        meterLine(d, line, sizeof line);
        if (strcmp(line, o->last) != 0) {
            printf("\r%s\033[K", line);
            fflush(stdout);
            memcpy(o->last, line, sizeof line);
            o->drawn = 1;
        }
    }
}

static void finish(Output *o) {
    listNote(o);
    if (o->drawn) putchar('\n');
    fflush(stdout);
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

static void mixDown(const float *frames, size_t count, int channels, float *mono) {
    for (size_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += frames[i * (size_t)channels + (size_t)c];
        mono[i] = sum / (float)channels;
    }
}

#define BLOCK 4096

/* A recording, checked before anything else is set up: its rate decides
 * the tuner's. */
typedef struct {
    const char *path;
    SNDFILE *file;
    SF_INFO info;
} Recording;

static Recording openRecording(const char *path) {
    Recording r = {path, NULL, {0}};
    r.file = sf_open(path, SFM_READ, &r.info);
    if (r.file == NULL) fail("%s: %s", path, sf_strerror(NULL));
    /* libsndfile reads what there is of a cut file and says so only in
     * its log: a data chunk shorter than its header claims. */
    char log[4096];
    sf_command(r.file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char *line = log; line != NULL && *line != '\0';) {
        const char *next = strchr(line, '\n');
        const size_t length = next != NULL ? (size_t)(next - line) : strlen(line);
        char text[256];
        snprintf(text, sizeof text, "%.*s", (int)(length < 255 ? length : 255), line);
        if ((strncmp(text, "data", 4) == 0 && strstr(text, "should be") != NULL) || strstr(text, "truncated") != NULL ||
            strstr(text, "larger than") != NULL)
            fail("%s: the file is truncated", path);
        line = next != NULL ? next + 1 : NULL;
    }
    if (r.info.channels < 1 || r.info.channels > MAX_CHANNELS) fail("%s: more than 8 channels", path);
    if (r.info.frames <= 0) fail("%s: no audio in the file", path);
    if (r.info.samplerate < 8000 || r.info.samplerate > 192000)
        fail("%s: the sample rate is out of range (8000 to 192000 Hz)", path);
    return r;
}

static void tuneFile(Recording *r, Analysis *a) {
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    sf_count_t n, total = 0;
    while ((n = sf_readf_float(r->file, frames, BLOCK)) > 0) {
        mixDown(frames, (size_t)n, r->info.channels, mono);
        feed(a, mono, (size_t)n);
        total += n;
    }
    if (total < r->info.frames) fail("%s: the file is truncated", r->path);
    sf_close(r->file);
}

static volatile sig_atomic_t interrupted;

static void onInterrupt(int signal) {
    (void)signal;
    interrupted = 1;
}

static void tuneStdin(int channels, Analysis *a) {
    static int16_t pcm[BLOCK * MAX_CHANNELS];
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    const size_t frameBytes = sizeof(int16_t) * (size_t)channels;
    unsigned char partial[2 * MAX_CHANNELS];
    size_t carried = 0;
    while (!interrupted) {
        unsigned char *bytes = (unsigned char *)pcm;
        memcpy(bytes, partial, carried);
        const size_t room = BLOCK * frameBytes - carried;
        ssize_t got = read(0, bytes + carried, room);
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

static void tuneMicrophone(double rate, Analysis *a) {
    int saved = quiet();
    PaError e = Pa_Initialize();
    if (e != paNoError) {
        loud(saved);
        fail("cannot start PortAudio: %s", Pa_GetErrorText(e));
    }
    if (Pa_GetDefaultInputDevice() == paNoDevice) {
        Pa_Terminate();
        loud(saved);
        fail("no capture device");
    }
    PaStream *stream;
    e = Pa_OpenDefaultStream(&stream, 1, 0, paFloat32, rate, 256, NULL, NULL);
    if (e == paNoError) e = Pa_StartStream(stream);
    loud(saved);
    if (e != paNoError) {
        Pa_Terminate();
        fail("cannot open the capture device: %s", Pa_GetErrorText(e));
    }
    float block[256];
    while (!interrupted) {
        e = Pa_ReadStream(stream, block, 256);
        if (e != paNoError && e != paInputOverflowed) break;
        feed(a, block, 256);
    }
    saved = quiet();
    Pa_Terminate();
    loud(saved);
    if (!interrupted) fail("capture stopped: %s", Pa_GetErrorText(e));
}
#endif

static double number(const char *option, const char *value, double lo, double hi, const char *range) {
    char *end;
    const double v = strtod(value, &end);
    const int whole = strcmp(option, "--channels") != 0 || v == floor(v);
    if (end == value || *end != '\0' || !(v >= lo && v <= hi) || !whole) fail("%s %s: give %s", option, value, range);
    return v;
}

int main(int argc, char **argv) {
    enum Mode mode = isatty(1) ? METER : LIST;
    int channels = 0;
    double a4 = 440.0, rate = 0.0;
    const char *input = NULL;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            fputs(usageText, stdout);
            return 0;
        } else if (strcmp(arg, "--list") == 0) {
            mode = LIST;
        } else if (strcmp(arg, "--trace") == 0) {
            mode = TRACE;
        } else if (strcmp(arg, "--a4") == 0 || strcmp(arg, "--rate") == 0 || strcmp(arg, "--channels") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "tunepitch-tune: %s needs a value\n", arg);
                usage();
            }
            const char *value = argv[++i];
            if (strcmp(arg, "--a4") == 0)
                a4 = number(arg, value, 415.0, 466.0, "415 to 466 Hz");
            else if (strcmp(arg, "--rate") == 0)
                rate = number(arg, value, 8000.0, 192000.0, "8000 to 192000");
            else
                channels = (int)number(arg, value, 1.0, MAX_CHANNELS, "1 to 8");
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
    if (fromStdin && (rate == 0.0 || channels == 0)) fail("standard input needs --rate and --channels");
    if (!fromStdin && (rate != 0.0 || channels != 0)) fail("--rate and --channels are for standard input (-)");

    Recording recording = {NULL, NULL, {0}};
    if (input != NULL && !fromStdin) {
        recording = openRecording(input);
        rate = recording.info.samplerate;
    }
    if (input == NULL) rate = 44100.0;
    const TunepitchNaming naming = loadLibrary();

    static Output output;
    output.mode = mode;
    Analysis a = {tunepitchTunerCreate(rate, &naming), &output};
    if (a.tuner == NULL) fail("out of memory");
    tunepitchTunerSetReference(a.tuner, a4);

    /* Ctrl-C ends the meter line and the note list as the end of input does. */
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);

    if (fromStdin) {
        tuneStdin(channels, &a);
    } else if (input != NULL) {
        tuneFile(&recording, &a);
    } else {
#if defined(TUNEPITCH_HAVE_PORTAUDIO)
        tuneMicrophone(rate, &a);
#else
        fail("built without PortAudio: give a file, or - for standard input");
#endif
    }
    finish(&output);
    tunepitchTunerDestroy(a.tuner);
    return interrupted ? 130 : 0;
}
