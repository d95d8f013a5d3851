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
 *
 * 77 without Xvfb.
 */
#define _POSIX_C_SOURCE 200809L /* mkdtemp */ /* NOLINT(bugprone-reserved-identifier) */

#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <lv2/ui/ui.h>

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

static LV2UI_Handle openWindow(const LV2_Feature *const *features) {
    LV2UI_Widget widget = NULL;
    return d->instantiate(d, TUNEPITCH_TUNER_URI, bundle, onWrite, NULL, &widget, features);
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
#define HELD(rest) "note A4 hz 440.00 cents +3.0 a4 441.5 transpose 2 mute 0 " rest " size 520x340"
#define NONE(rest) "none a4 441.5 transpose 2 mute 0 " rest " size 520x340"
    static const struct {
        uint32_t port;
        float value;
        const char *drawn;
    } rows[] = {
        {PORT_NOTE, 200.0f, NONE("level -20")},
        {PORT_NOTE, 128.0f, NONE("level -20")},
        {PORT_NOTE, -5.0f, NONE("level -20")},
        {PORT_NOTE, NAN, NONE("level -20")},
        {PORT_NOTE, 127.0f, "note G9 hz 440.00 cents +3.0 a4 441.5 transpose 2 mute 0 level -20 size 520x340"},
        {PORT_NOTE, 0.4f, "note C-1 hz 440.00 cents +3.0 a4 441.5 transpose 2 mute 0 level -20 size 520x340"},
        {PORT_FREQUENCY, NAN, NONE("level -20")},
        {PORT_FREQUENCY, 1e30f, NONE("level -20")},
        {PORT_FREQUENCY, INFINITY, NONE("level -20")},
        {PORT_FREQUENCY, -440.0f, NONE("level -20")},
        {PORT_CENTS, NAN, NONE("level -20")},
        {PORT_CENTS, 1e30f, "note A4 hz 440.00 cents +50.7 a4 441.5 transpose 2 mute 0 level -20 size 520x340"},
        {PORT_CENTS, -INFINITY, "note A4 hz 440.00 cents -49.3 a4 441.5 transpose 2 mute 0 level -20 size 520x340"},
        {PORT_A4, 1e30f, "note A4 hz 440.00 cents +3.0 a4 466.0 transpose 2 mute 0 level -20 size 520x340"},
        {PORT_A4, -1.0f, "note A4 hz 440.00 cents +3.0 a4 415.0 transpose 2 mute 0 level -20 size 520x340"},
        {PORT_A4, NAN, HELD("level -20")},
        {PORT_TRANSPOSE, NAN, HELD("level -20")},
        {PORT_TRANSPOSE, 1e30f, "note A4 hz 440.00 cents +3.0 a4 441.5 transpose 12 mute 0 level -20 size 520x340"},
        {PORT_TRANSPOSE, -INFINITY,
         "note A4 hz 440.00 cents +3.0 a4 441.5 transpose -12 mute 0 level -20 size 520x340"},
        {PORT_TRANSPOSE, -2.6f, "note A4 hz 440.00 cents +3.0 a4 441.5 transpose -3 mute 0 level -20 size 520x340"},
        {PORT_MUTE, NAN, HELD("level -20")},
        {PORT_MUTE, 1e30f, "note A4 hz 440.00 cents +3.0 a4 441.5 transpose 2 mute 1 level -20 size 520x340"},
        {PORT_LEVEL, NAN, HELD("level --")},
        {PORT_LEVEL, 1e30f, HELD("level 0")},
        {PORT_LEVEL, -1e30f, HELD("level -120")},
        {PORT_LEVEL, -INFINITY, HELD("level -120")},
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const float held[PORT_COUNT] = {
            [PORT_A4] = 441.5f,  [PORT_MUTE] = 0.0f,    [PORT_FREQUENCY] = 440.0f, [PORT_NOTE] = 69.0f,
            [PORT_CENTS] = 3.0f, [PORT_LEVEL] = -20.0f, [PORT_TRANSPOSE] = 2.0f};
        for (uint32_t port = PORT_A4; port < PORT_COUNT; ++port) send(ui, port, held[port]);
        send(ui, rows[i].port, rows[i].value);
        idle->idle(ui);
        char line[256];
        lastDrawn(record, line, sizeof line);
        const int ok = strcmp(line, rows[i].drawn) == 0;
        failures += !ok;
        printf("%s port %u = %g: %s%s%s\n", ok ? "ok  " : "FAIL", (unsigned)rows[i].port, (double)rows[i].value, line,
               ok ? "" : ", not ", ok ? "" : rows[i].drawn);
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

int main(int argc, char **argv) {
    if (argc < 3 || (strcmp(argv[2], "cycles") == 0 && argc != 4)) {
        fputs("usage: window_test UI.so drawn|parent-first|cycles N\n", stderr);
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
    stopXvfb();
    /* The library stays loaded: unloading it takes cairo and fontconfig
     * with it, and valgrind would count their caches, kept for the
     * process, as lost. */
    return result;
}
