/* SPDX-License-Identifier: MIT */
/*
 * The window as hosts treat it, on an Xvfb of the test's own, under
 * Xlib's default error handler (any X error ends the process with 1):
 *
 *   window_test UI.so drawn        bad port values, each drawn within its
 *                                  port's range (or as no note)
 *   window_test UI.so parent-first the host destroys the parent window
 *                                  before the window's idle and cleanup
 *   window_test UI.so cycles N     N windows opened, drawn and closed, for
 *                                  valgrind to count what each loses
 *   window_test UI.so strobe       the strobe's stripes, read back from the
 *                                  screen, move the way the cents say at
 *                                  15 to 120 frames a second; a row per
 *                                  tone and rate on stdout
 *
 * 77 without Xvfb.  The test's clock_gettime stands in for the C
 * library's (the executable exports it, so the window binds to it), so
 * that frames come at exact intervals with no sleep.
 */
#define _GNU_SOURCE /* mkdtemp, syscall */ /* NOLINT(bugprone-reserved-identifier) */

#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <lv2/ui/ui.h>

#include "tunepitch.h"
#include "tunepitch_tuner.h"
#include "tunepitch_tuner_ports.h"
#include "xvfb.h"

static const LV2UI_Descriptor *d;
static const LV2UI_Idle_Interface *idle;
static char bundle[4096];

static void onWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void *buffer) {
    (void)controller;
    (void)port;
    (void)size;
    (void)protocol;
    (void)buffer;
}

static LV2UI_Widget lastWidget;

static LV2UI_Handle openWindow(const LV2_Feature *const *features) {
    return d->instantiate(d, TUNEPITCH_TUNER_URI, bundle, onWrite, NULL, &lastWidget, features);
}

/* The monotonic clock, stopped at `frozenAt` while `frozen`; every other
 * clock is the kernel's. */
static int frozen;
static double frozenAt;

int clock_gettime(clockid_t id, struct timespec *ts) {
    if (frozen && id == CLOCK_MONOTONIC) {
        ts->tv_sec = (time_t)floor(frozenAt);
        ts->tv_nsec = (long)((frozenAt - floor(frozenAt)) * 1e9);
        return 0;
    }
    return (int)syscall(SYS_clock_gettime, id, ts);
}

static void send(LV2UI_Handle ui, uint32_t port, float value) { d->port_event(ui, port, sizeof value, 0, &value); }

/* The last line the window recorded. */
static void lastDrawn(const char *record, char *line, size_t size) {
    line[0] = '\0';
    FILE *f = fopen(record, "r");
    if (f == NULL) return;
    char next[256];
    while (fgets(next, sizeof next, f) != NULL) snprintf(line, size, "%s", next);
    fclose(f);
    line[strcspn(line, "\n")] = '\0';
}

/* Each row: one port's bad value over a note held at A4 441.5 Hz,
 * transposed by 2, at -20 dB, and what the window draws of it. */
static int drawn(void) {
    char directory[] = "/tmp/tunepitch-window-XXXXXX";
    if (mkdtemp(directory) == NULL) return 1;
    char record[sizeof directory + 16];
    snprintf(record, sizeof record, "%s/drawn.txt", directory);
    setenv("TUNEPITCH_UI_RECORD", record, 1);
    LV2UI_Handle ui = openWindow(NULL);
    if (ui == NULL) {
        fputs("FAIL the window was not made on Xvfb\n", stderr);
        return 1;
    }
    /* The note held: written A4 (sounding G4), its target the written A#4
     * (sounding G#4, 416.72 Hz at 441.5), as a string far off reads. */
#define SHOWN(note, cents, target, more, a4, transpose, mute, level)                                                \
  "note " note " hz 440.00 cents " cents " target " target " " more " a4 " a4 " transpose " transpose " mute " mute \
  " level " level " size 520x340"
#define HELD(level) SHOWN("A4", "+3.0", "A#4 416.72", "string 0 tuned 0", "441.5", "2", "0", level)
#define NONE(rest) "none a4 441.5 transpose 2 mute 0 " rest " size 520x340"
    /* NULL: the transposition clamped to that end of the engine's range. */
    static const struct {
        uint32_t port;
        float value;
        const char *drawn;
    } rows[] = {
        {PORT_NOTE, 200.0f, NONE("level -20")},
        {PORT_NOTE, 128.0f, NONE("level -20")},
        {PORT_NOTE, -5.0f, NONE("level -20")},
        {PORT_NOTE, NAN, NONE("level -20")},
        {PORT_NOTE, 127.0f, SHOWN("G9", "+3.0", "A#4 416.72", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_NOTE, 0.4f, SHOWN("C-1", "+3.0", "A#4 416.72", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_FREQUENCY, NAN, NONE("level -20")},
        {PORT_FREQUENCY, 1e30f, NONE("level -20")},
        {PORT_FREQUENCY, INFINITY, NONE("level -20")},
        {PORT_FREQUENCY, -440.0f, NONE("level -20")},
        {PORT_CENTS, NAN, NONE("level -20")},
        {PORT_CENTS, 1e30f, SHOWN("A4", "+1200.0", "A#4 416.72", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_CENTS, -INFINITY, SHOWN("A4", "-1200.0", "A#4 416.72", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_A4, 1e30f, SHOWN("A4", "+3.0", "A4 416.72", "string 0 tuned 0", "466.0", "2", "0", "-20")},
        {PORT_A4, -1.0f, SHOWN("A4", "+3.0", "B4 416.72", "string 0 tuned 0", "415.0", "2", "0", "-20")},
        {PORT_A4, NAN, HELD("-20")},
        {PORT_TRANSPOSE, NAN, HELD("-20")},
        {PORT_TRANSPOSE, 1e30f, NULL},
        {PORT_TRANSPOSE, -INFINITY, NULL},
        {PORT_TRANSPOSE, -2.6f, SHOWN("A4", "+3.0", "F4 416.72", "string 0 tuned 0", "441.5", "-3", "0", "-20")},
        {PORT_MUTE, NAN, HELD("-20")},
        {PORT_MUTE, 1e30f, SHOWN("A4", "+3.0", "A#4 416.72", "string 0 tuned 0", "441.5", "2", "1", "-20")},
        {PORT_LEVEL, NAN, HELD("--")},
        {PORT_LEVEL, 1e30f, HELD("0")},
        {PORT_LEVEL, -1e30f, HELD("-120")},
        {PORT_LEVEL, -INFINITY, HELD("-120")},
        {PORT_FLATS, 1.0f, SHOWN("A4", "+3.0", "Bb4 416.72", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_FLATS, NAN, HELD("-20")},
        {PORT_STRING, 1.0f, SHOWN("A4", "+3.0", "A#4 416.72", "string 1 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_STRING, 13.0f, HELD("-20")},
        {PORT_STRING, NAN, HELD("-20")},
        {PORT_TARGET, NAN, SHOWN("A4", "+3.0", "-- 0.00", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_TARGET, 1e30f, SHOWN("A4", "+3.0", "-- 0.00", "string 0 tuned 0", "441.5", "2", "0", "-20")},
        {PORT_IN_TUNE, 1.0f, SHOWN("A4", "+3.0", "A#4 416.72", "string 0 tuned 1", "441.5", "2", "0", "-20")},
        {PORT_IN_TUNE, NAN, HELD("-20")},
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const float held[PORT_COUNT] = {
            [PORT_A4] = 441.5f,  [PORT_MUTE] = 0.0f,    [PORT_FREQUENCY] = 440.0f, [PORT_NOTE] = 69.0f,
            [PORT_CENTS] = 3.0f, [PORT_LEVEL] = -20.0f, [PORT_TRANSPOSE] = 2.0f,   [PORT_TARGET] = 416.72f};
        for (uint32_t port = PORT_A4; port < PORT_COUNT; ++port) send(ui, port, held[port]);
        send(ui, rows[i].port, rows[i].value);
        idle->idle(ui);
        char line[256];
        lastDrawn(record, line, sizeof line);
        char expected[256];
        if (rows[i].drawn == NULL) {
            const int clamped = rows[i].value > 0 ? TUNEPITCH_TUNER_MAX_TRANSPOSE : TUNEPITCH_TUNER_MIN_TRANSPOSE;
            snprintf(expected, sizeof expected,
                     SHOWN("A4", "+3.0", "%s 416.72", "string 0 tuned 0", "441.5", "%d", "0", "-20"),
                     convertMidiNoteToPitchString(68 + clamped), clamped);
        } else
            snprintf(expected, sizeof expected, "%s", rows[i].drawn);
        const int ok = strcmp(line, expected) == 0;
        failures += !ok;
        printf("%s port %u = %g: %s%s%s\n", ok ? "ok  " : "FAIL", (unsigned)rows[i].port, (double)rows[i].value, line,
               ok ? "" : ", not ", ok ? "" : expected);
    }
    /* Strum mode's ports, over a guitar strum shown whole (D3 not heard)
     * beside the same note: a bad value is drawn within range, and a
     * tuning outside the table or all strings off is the one-note
     * display. */
#define STRUM(one, four)                                                        \
  "strings 6:E2:-20.0 5:A2:+30.0 4:D3:" four " 3:G3:+10.0 2:B3:+15.0 1:E4:" one \
  " a4 441.5 transpose 2 mute 0 "                                               \
  "level -20 size 520x340"
    static const struct {
        uint32_t port;
        float value;
        const char *drawn;
    } strumRows[] = {
        // clang-format off
        {PORT_SHOW_ALL, 1.0f, STRUM("-30.0", "--")},
        {STRING_CENTS(1), NAN, STRUM("--", "--")},
        {STRING_CENTS(1), 1e30f, STRUM("+100.0", "--")},
        {STRING_CENTS(1), -INFINITY, STRUM("-100.0", "--")},
        {STRING_HEARD(1), NAN, STRUM("--", "--")},
        {STRING_HEARD(4), 1.0f, STRUM("-30.0", "+0.0")},
        {PORT_SHOW_ALL, 0.0f, HELD("-20")},
        {PORT_SHOW_ALL, NAN, HELD("-20")},
        {PORT_STRUM_TUNING, 0.0f, HELD("-20")},
        {PORT_STRUM_TUNING, 1e30f, HELD("-20")},
        {PORT_STRUM_TUNING, NAN, HELD("-20")},
        /* The table's 11th entry, the bass: its four strings. */
        {PORT_STRUM_TUNING, 11.0f, "strings 4:E1:-- 3:A1:+10.0 2:D2:+15.0 1:G2:-30.0 a4 441.5 transpose 2 mute 0 "
                                   "level -20 size 520x340"},
        // clang-format on
    };
    for (size_t i = 0; i < sizeof strumRows / sizeof strumRows[0]; ++i) {
        float held[PORT_COUNT] = {
            [PORT_A4] = 441.5f,     [PORT_MUTE] = 0.0f,        [PORT_FREQUENCY] = 440.0f, [PORT_NOTE] = 69.0f,
            [PORT_CENTS] = 3.0f,    [PORT_LEVEL] = -20.0f,     [PORT_TRANSPOSE] = 2.0f,   [PORT_TARGET] = 416.72f,
            [PORT_SHOW_ALL] = 1.0f, [PORT_STRUM_TUNING] = 1.0f};
        static const float cents[] = {-30.0f, 15.0f, 10.0f, 0.0f, 30.0f, -20.0f};
        for (int n = 1; n <= 6; ++n) {
            held[STRING_CENTS(n)] = cents[n - 1];
            held[STRING_HEARD(n)] = n != 4 ? 1.0f : 0.0f;
        }
        for (uint32_t port = PORT_A4; port < PORT_COUNT; ++port) send(ui, port, held[port]);
        send(ui, strumRows[i].port, strumRows[i].value);
        idle->idle(ui);
        char line[256];
        lastDrawn(record, line, sizeof line);
        const int ok = strcmp(line, strumRows[i].drawn) == 0;
        failures += !ok;
        printf("%s port %u = %g: %s%s%s\n", ok ? "ok  " : "FAIL", (unsigned)strumRows[i].port,
               (double)strumRows[i].value, line, ok ? "" : ", not ", ok ? "" : strumRows[i].drawn);
    }
    d->cleanup(ui);
    unlink(record);
    rmdir(directory);
    return failures != 0;
}

/* The host's own window as the parent, destroyed by the host before it
 * calls the window's idle (which then must not draw) and cleanup, and
 * before cleanup alone. */
static int parentFirst(void) {
    Display *host = XOpenDisplay(NULL);
    if (host == NULL) {
        fputs("FAIL the host's connection to Xvfb\n", stderr);
        return 1;
    }
    for (int idleAfter = 1; idleAfter >= 0; --idleAfter) {
        const Window parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 600, 400, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        const LV2_Feature parentFeature = {LV2_UI__parent,
                                           (void *)(uintptr_t)parent};  // NOLINT(performance-no-int-to-ptr)
        const LV2_Feature *const features[] = {&parentFeature, NULL};
        LV2UI_Handle ui = openWindow(features);
        if (ui == NULL) {
            fputs("FAIL the window was not made on Xvfb\n", stderr);
            return 1;
        }
        send(ui, PORT_NOTE, 69.0f);
        send(ui, PORT_FREQUENCY, 440.0f);
        idle->idle(ui);
        XDestroyWindow(host, parent);
        XSync(host, False);
        if (idleAfter) {
            send(ui, PORT_CENTS, 5.0f);
            idle->idle(ui);
        }
        d->cleanup(ui);
        printf("ok   the parent destroyed first, then %s: no X error\n", idleAfter ? "idle and cleanup" : "cleanup");
    }
    XCloseDisplay(host);
    return 0;
}

/* Windows opened, drawn with a note and closed, one after another. */
static int cycles(int count) {
    for (int i = 0; i < count; ++i) {
        LV2UI_Handle ui = openWindow(NULL);
        if (ui == NULL) {
            fputs("FAIL the window was not made on Xvfb\n", stderr);
            return 1;
        }
        send(ui, PORT_NOTE, 69.0f);
        send(ui, PORT_FREQUENCY, 440.0f);
        send(ui, PORT_LEVEL, -12.0f);
        idle->idle(ui);
        d->cleanup(ui);
    }
    printf("ok   %d windows opened, drawn and closed\n", count);
    return 0;
}

/* A picture of the window, from its X server: the phase of the stripes
 * along the middle row of the strobe band, found from the pixels alone
 * (the widest row whose pixels are about half stripe-coloured, bright
 * green with little blue), in periods of the pattern at its strongest
 * spatial frequency.  0 when no band is seen. */
typedef struct {
    double phase;  /* 0 to 1 */
    double period; /* pixels */
} Stripes;

static int stripes(Display *x, Window window, Stripes *out) {
    XWindowAttributes a;
    XGetWindowAttributes(x, window, &a);
    XImage *image = XGetImage(x, window, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    int best = -1, first = -1, last = -1;
    for (int y = 0; y < a.height; ++y) {
        int lit = 0;
        for (int col = 0; col < a.width; ++col) {
            const unsigned long p = XGetPixel(image, col, y);
            lit += ((p >> 8) & 0xff) > 150 && (p & 0xff) < 130;
        }
        const int half = lit > a.width * 2 / 5 && lit < a.width * 3 / 5;
        if (half && first < 0) first = y;
        if (half) last = y;
    }
    if (first >= 0) best = (first + last) / 2;
    int ok = 0;
    if (best >= 0) {
        /* The band's extent: where the row leaves the window's background. */
        const unsigned long background = XGetPixel(image, 0, best);
        int x0 = 0, x1 = a.width - 1;
        while (x0 < x1 && XGetPixel(image, x0, best) == background) ++x0;
        while (x1 > x0 && XGetPixel(image, x1, best) == background) --x1;
        const int n = x1 - x0 + 1;
        double strongest = 0.0;
        for (int k = 2; k <= n / 8; ++k) {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i) {
                const double g = (double)((XGetPixel(image, x0 + i, best) >> 8) & 0xff);
                re += g * cos(2 * M_PI * k * i / n);
                im -= g * sin(2 * M_PI * k * i / n);
            }
            const double power = re * re + im * im;
            if (power > strongest) {
                strongest = power;
                /* A pattern moved right by s pixels turns its phase back by
                 * 2 pi s / period. */
                out->phase = -atan2(im, re) / (2 * M_PI);
                out->phase -= floor(out->phase);
                out->period = (double)n / k;
                ok = 1;
            }
        }
    }
    XDestroyImage(image);
    return ok;
}

/* Each tone at each rate: frames at that interval from the test's clock,
 * each read from the screen; the stripes' step between two frames, taken
 * as the eye takes it (to the nearest matching stripe, within half a
 * period either way), must have the sign of the cents, and be still only
 * in tune.  Also frames that come unevenly, between 120 and 15 a second. */
static int strobe(void) {
    Display *x = XOpenDisplay(NULL);
    LV2UI_Handle ui = x != NULL ? openWindow(NULL) : NULL;
    if (ui == NULL) {
        fputs("FAIL the window was not made on Xvfb\n", stderr);
        return 1;
    }
    const Window window = (Window)(uintptr_t)lastWidget;
    static const double cents[] = {-50, -40, -30, -24, -18, -12, -6, -3, -1, -0.2, 0,
                                   0.2, 1,   3,   6,   12,  18,  24, 30, 40, 50};
    static const double rates[] = {15, 30, 60, 120, 0}; /* 0: uneven */
    static const double uneven[] = {1.0 / 120, 1.0 / 15, 1.0 / 45, 1.0 / 90, 1.0 / 20, 1.0 / 60};
    enum { FRAMES = 7 };
    frozen = 1;
    frozenAt = 1000.0;
    int failures = 0;
    for (size_t r = 0; r < sizeof rates / sizeof rates[0]; ++r) {
        for (size_t c = 0; c < sizeof cents / sizeof cents[0]; ++c) {
            send(ui, PORT_NOTE, 69.0f);
            send(ui, PORT_FREQUENCY, 440.0f);
            send(ui, PORT_CENTS, (float)cents[c]);
            double lowest = INFINITY, highest = -INFINITY, total = 0.0, period = 0.0;
            Stripes before = {0, 0};
            int seen = 1;
            for (int frame = 0; frame <= FRAMES; ++frame) {
                frozenAt += rates[r] > 0 ? 1.0 / rates[r] : uneven[frame % 6];
                /* The second call, at the same instant, moves nothing and
                 * draws the same frame again after a round trip: the first
                 * one's picture is on the screen by then. */
                idle->idle(ui);
                idle->idle(ui);
                Stripes now = {0, 0};
                if (!stripes(x, window, &now)) {
                    seen = 0;
                    break;
                }
                if (frame > 0) {
                    double step = now.phase - before.phase;
                    step -= floor(step + 0.5);
                    lowest = fmin(lowest, step);
                    highest = fmax(highest, step);
                    total += step;
                }
                period = now.period;
                before = now;
            }
            /* Still: under a thousandth of a period a frame. */
            const double still = 1e-3;
            const int ok = seen && (cents[c] > 0   ? lowest > still
                                    : cents[c] < 0 ? highest < -still
                                                   : fabs(lowest) < still && fabs(highest) < still);
            failures += !ok;
            char rate[16];
            snprintf(rate, sizeof rate, rates[r] > 0 ? "%.0f" : "uneven", rates[r]);
            printf("%s strobe fps %s cents %+.1f px/frame %+.2f to %+.2f mean %+.2f moves %s\n", ok ? "ok  " : "FAIL",
                   rate, cents[c], lowest * period, highest * period, total / FRAMES * period,
                   !seen                                           ? "unseen"
                   : lowest > still                                ? "right"
                   : highest < -still                              ? "left"
                   : fabs(lowest) < still && fabs(highest) < still ? "still"
                                                                   : "both ways");
        }
    }
    frozen = 0;
    d->cleanup(ui);
    XCloseDisplay(x);
    return failures != 0;
}

int main(int argc, char **argv) {
    if (argc < 3 || (strcmp(argv[2], "cycles") == 0 && argc != 4)) {
        fputs("usage: window_test UI.so drawn|parent-first|cycles N|strobe\n", stderr);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const LV2UI_Descriptor *(*entry)(uint32_t) = NULL;
    if (library != NULL) *(void **)&entry = dlsym(library, "lv2ui_descriptor");
    d = entry != NULL ? entry(0) : NULL;
    idle = d != NULL ? d->extension_data(LV2_UI__idleInterface) : NULL;
    if (idle == NULL) {
        fprintf(stderr, "FAIL %s has no window with an idle interface\n", argv[1]);
        return 1;
    }
    snprintf(bundle, sizeof bundle, "%s", argv[1]);
    *strrchr(bundle, '/') = '\0';
    if (!startXvfb()) {
        puts("skipped: no Xvfb (Debian: xvfb)");
        return XVFB_SKIP;
    }
    int result = 2;
    if (strcmp(argv[2], "drawn") == 0)
        result = drawn();
    else if (strcmp(argv[2], "parent-first") == 0)
        result = parentFirst();
    else if (strcmp(argv[2], "cycles") == 0)
        result = cycles(atoi(argv[3]));
    else if (strcmp(argv[2], "strobe") == 0)
        result = strobe();
    stopXvfb();
    /* The library stays loaded: unloading it takes cairo and fontconfig
     * with it, and valgrind would count their caches, kept for the
     * process, as lost. */
    return result;
}
