/* SPDX-License-Identifier: MIT */
/*
 * The tuner's window, an LV2 X11 UI drawn with cairo: the target's name
 * large (the written note, or with an instrument the nearest string's
 * note), with sharps or flats as the flats port says, the string and the
 * target's frequency over it and the in-tune mark round it; a needle over
 * the engine's cents range, a strobe that turns with the cents (a tenth
 * of a cent still moves it), the measured Hz, a level meter, and the
 * reference pitch, transposition and mute as controls for the mouse and
 * the keyboard.  While strum mode shows all strings it draws a needle for
 * each string instead, with its number, target and cents, greyed while
 * the string is not heard, and goes back to the one-note display when the
 * plugin does.  It reads the plugin's outputs from port_event, which only
 * stores them, each moved into its port's range, and draws from the
 * host's idle calls.
 *
 * It draws into a cairo image surface and puts that into its window with
 * XPutImage: cairo's xlib surfaces keep per-connection caches that
 * closing the connection does not free, so every window opened and closed
 * lost memory, while plain Xlib frees everything with its connection.
 *
 * Keys: Tab and Shift+Tab move the focus between A4, transpose and mute;
 * Up/Right and Down/Left change the focused control (A4 by 1 Hz, by 0.1 Hz
 * with Shift); Space or Return toggles mute; Home restores the default.
 *
 * With TUNEPITCH_UI_RECORD naming a file, each change of what the window
 * shows is appended to it as one line, for tests that check the drawing.
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */ /* NOLINT(bugprone-reserved-identifier) */

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <lv2/ui/ui.h>

#include "tunepitch.h"
#include "tunepitch_tuner.h"
#include "tunepitch_tuner_ports.h"

#if !defined(TUNEPITCH_PLUGIN_MAX_HZ) || !defined(TUNEPITCH_PLUGIN_MIN_DB) || !defined(TUNEPITCH_PLUGIN_MAX_DB) || \
    !defined(TUNEPITCH_PLUGIN_MAX_AWAY) || !defined(TUNEPITCH_PLUGIN_STRUM_CENTS)
#  error "the plugin's ranges come from plugin/CMakeLists.txt"
#endif

#define DEFAULT_A4 440.0f
/* The level bar's span: the port's range goes down to -120 dB, but below
 * -60 a bar of an instrument's sound has nothing to say. */
#define BAR_FLOOR_DB (-60.0)
/* No window is drawn larger than this; a bigger one shows its top left. */
#define MAX_SIDE 4096
#define WIDTH 520
#define HEIGHT 340
/* The strobe's speed in periods of its pattern (a light and a dark
 * stripe) per second: STROBE_SPEED for each cent near the pitch, so that
 * a tenth of a cent moves a stripe its width in about 4 s, rising
 * smoothly to at most STROBE_TOP.  The eye pairs each stripe with the
 * nearest one in the next frame, so a step of half a period or more a
 * frame looks backwards or still; STROBE_TOP is a quarter period a frame
 * at the slowest rate hosts repaint (15 a second), and no step is ever
 * larger, so the direction stays true at any frame rate and any cents.
 * Far from pitch it only says which way; the needle says how far. */
#define STROBE_SPEED 1.25
#define STROBE_MAX_STEP 0.25
#define STROBE_TOP (STROBE_MAX_STEP * 15.0)
#define STROBE_STRIPES 16
#define PI 3.14159265358979323846
/* A string's needle spans this many cents either way; a string further
 * off rests at the end, its cents written below. */
#define STRING_SCALE_CENTS 50.0

// The order matters: these index the layout's controls and the captions, and the loops over minus
// and plus buttons take the first two. Mute has no buttons, so it must stay after them.
enum { FOCUS_A4, FOCUS_TRANSPOSE, FOCUS_MUTE, FOCUS_COUNT };

typedef struct {
    double x, y, w, h;
} Box;

/* Where each part sits in a window of a given size. */
typedef struct {
    Box meter, strobe, name, readout, level, controls[FOCUS_COUNT], minus[2], plus[2];
    double unit; /* one text line's height */
} Layout;

typedef struct {
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize *resize;
    Display *display;
    Window window;
    Visual *visual;
    int depth;
    GC gc;
    /* The drawing, and the same pixels as an XImage to put; made again at
     * each size. */
    cairo_surface_t *surface;
    XImage *image;
    int width, height;
    /* The controls as last written or reported, and the outputs, each in
     * its port's range: a note of -1 is none, a level of NaN unknown. */
    float a4, mute, transpose, flats;
    float frequency, note, cents, level, string, target, tuned;
    /* Strum mode: the tuning read (0 for none), whether all strings show,
     * and each string's cents (NaN for none: not heard either) and heard
     * flag by the players' numbers. */
    float strumTuning, showAll;
    float stringCents[TUNEPITCH_TUNING_MAX_STRINGS], stringHeard[TUNEPITCH_TUNING_MAX_STRINGS];
    int focus, dirty, focused;
    int gone;      /* the window was destroyed with its parent */
    double strobe; /* phase in periods of the pattern, 0 to 1 */
    struct timespec last;
    char record[4096];
    char recorded[384];
} Ui;

static Layout layoutOf(double w, double h) {
    Layout l;
    const double unit = fmin(h / 14.0, w / 22.0);
    const double pad = unit * 0.5;
    l.unit = unit;
    l.meter = (Box){pad, pad, w - 2 * pad, h * 0.30};
    l.strobe = (Box){pad, l.meter.y + l.meter.h + pad * 0.5, w - 2 * pad, unit * 0.9};
    const double controlsY = h - pad - unit * 1.6;
    l.level = (Box){pad, controlsY - pad * 0.8 - unit * 0.5, w - 2 * pad, unit * 0.5};
    l.readout = (Box){pad, l.level.y - pad * 0.5 - unit * 1.1, w - 2 * pad, unit * 1.1};
    const double nameY = l.strobe.y + l.strobe.h + pad * 0.5;
    l.name = (Box){pad, nameY, w - 2 * pad, l.readout.y - nameY};
    const double cw = (w - 4 * pad) / 3.0;
    for (int i = 0; i < FOCUS_COUNT; ++i) l.controls[i] = (Box){pad + i * (cw + pad), controlsY, cw, unit * 1.6};
    for (int i = 0; i < 2; ++i) {
        const Box c = l.controls[i];
        l.minus[i] = (Box){c.x, c.y, c.h, c.h};
        l.plus[i] = (Box){c.x + c.w - c.h, c.y, c.h, c.h};
    }
    return l;
}

// The left and top edges count as inside, the right and bottom do not, so a point on a border
// shared by two boxes belongs to one of them.
static int inside(Box b, double x, double y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

/* The tuning whose strings are drawn, or NULL for the one-note display. */
static const TunepitchTuning *strumStrings(const Ui *ui) {
    if (!(ui->showAll > 0.0f) || !(ui->strumTuning >= 1.0f)) return NULL;
    const TunepitchTuningPreset *preset = tunepitchTuningPreset((size_t)ui->strumTuning - 1);
    return preset != NULL ? &preset->strings : NULL;
}

/* String `n` (from 1) is heard, with a reading. */
static int heardString(const Ui *ui, int n) { return ui->stringHeard[n - 1] > 0.0f && !isnan(ui->stringCents[n - 1]); }

static int sounding(const Ui *ui) { return ui->note >= 0.0f && ui->frequency > 0.0f && !isnan(ui->cents); }

/* The library's name of a MIDI note (sharps only), with flats respelt
 * from the next letter up (A#4 is Bb4, G#4 Ab4: the octave stays);
 * "--" outside 0 to 127.  `out` holds TUNEPITCH_TUNER_NAME_SIZE bytes. */
static void spell(int midi, int flats, char *out) {
    if (midi < 0 || midi > 127) {
        strcpy(out, "--");
        return;
    }
    const char *sharp = convertMidiNoteToPitchString(midi);
    snprintf(out, TUNEPITCH_TUNER_NAME_SIZE, "%s", sharp);
    if (flats && sharp[1] == '#') {
        static const char letterAbove[] = "BCDEFGA"; /* after A, B, ... G */
        out[0] = letterAbove[sharp[0] - 'A'];
        out[1] = 'b';
    }
}

/* The target's written MIDI note: its sounding frequency at the reference,
 * to the nearest note (a temperament moves none by half a semitone), moved
 * by the transposition; -1 with no target. */
static int targetNote(const Ui *ui) {
    if (!(ui->target > 0.0f)) return -1;
    return (int)lround(69.0 + 12.0 * log2((double)ui->target / (double)ui->a4)) + (int)ui->transpose;
}

/* Text centred on a point, made smaller if need be to fit `width`. */
static void textIn(cairo_t *cr, const char *text, double size, double cx, double cy, double width) {
    cairo_text_extents_t e;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text, &e);
    // The size shrinks in proportion: an advance of 200 in a width of 150 turns size 40 into 30.
    // The extents belong to the old size, so they are measured again before centring.
    if (e.x_advance > width && e.x_advance > 0) {
        cairo_set_font_size(cr, size * width / e.x_advance);
        cairo_text_extents(cr, text, &e);
    }
    // cairo places text by its baseline origin, not its corner. Taking off the bearings centres
    // the ink itself: with height 10 and y_bearing -10, the baseline falls 5 below cy.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

static void textAt(cairo_t *cr, const char *text, double size, double cx, double cy) {
    textIn(cr, text, size, cx, cy, INFINITY);
}

/* The needle's angle for a cents value: the range's two ends at +-60
 * degrees from upright. */
static double angleOf(double cents) {
    const double mid = (TUNEPITCH_TUNER_MIN_CENTS + TUNEPITCH_TUNER_MAX_CENTS) / 2.0;
    const double half = (TUNEPITCH_TUNER_MAX_CENTS - TUNEPITCH_TUNER_MIN_CENTS) / 2.0;
    // cairo's y axis points down, so -PI/2 is upright, and the middle of the range lands there.
    // The top of the range gives PI/3 - PI/2, 30 degrees above the horizontal on the right. Values
    // are not clamped here, so one beyond the range swings past 60 degrees.
    return (cents - mid) / half * (PI / 3.0) - PI / 2.0;
}

/* A needle's colour at `cents` from the target: the one-note meter's and
 * each string's. */
static void needleColour(cairo_t *cr, double cents) {
    const double off = fabs(cents);
    if (off < 2)
        cairo_set_source_rgb(cr, 0.3, 0.95, 0.4);
    else if (off < 10)
        cairo_set_source_rgb(cr, 0.95, 0.85, 0.3);
    else
        cairo_set_source_rgb(cr, 0.95, 0.35, 0.3);
}

static void drawMeter(cairo_t *cr, const Ui *ui, Box b) {
    /* An arc of +-60 degrees filling the box: the inner ends of its
     * outermost ticks are 0.6 radii below its top. */
    const double r = fmin(b.h * 1.5, b.w / 1.8);
    const double cx = b.x + b.w / 2, cy = b.y + r * 1.02;
    cairo_set_line_width(cr, fmax(1.0, r / 80));
    for (int c = -40; c <= 50; c += 5) {
        const double a = angleOf(c), inner = r * (c % 10 == 0 ? 0.84 : 0.9);
        if (c == 0)
            cairo_set_source_rgb(cr, 0.3, 0.9, 0.4);
        else
            cairo_set_source_rgb(cr, 0.6, 0.6, 0.65);
        cairo_move_to(cr, cx + inner * cos(a), cy + inner * sin(a));
        cairo_line_to(cr, cx + r * cos(a), cy + r * sin(a));
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.65);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (int c = -40; c <= 40; c += 20) {
        char label[8];
        snprintf(label, sizeof label, "%+d", c);
        const double a = angleOf(c);
        textAt(cr, c == 0 ? "0" : label, r * 0.07, cx + r * 0.76 * cos(a), cy + r * 0.76 * sin(a));
    }
    if (!sounding(ui)) return;
    /* Beyond the scale (a string far off) the needle rests at its end. */
    const double a = angleOf(fmax(TUNEPITCH_TUNER_MIN_CENTS, fmin(TUNEPITCH_TUNER_MAX_CENTS, ui->cents)));
    needleColour(cr, ui->cents);
    cairo_set_line_width(cr, fmax(2.0, r / 40));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx + r * 0.45 * cos(a), cy + r * 0.45 * sin(a));
    cairo_line_to(cr, cx + r * 0.98 * cos(a), cy + r * 0.98 * sin(a));
    cairo_stroke(cr);
}

/* The strobe's step in periods over `elapsed` seconds at `cents`: the
 * sign of the cents, never above STROBE_MAX_STEP in size, 0 in tune. */
static double strobeStep(double cents, double elapsed) {
    const double speed = STROBE_TOP * tanh(STROBE_SPEED * cents / STROBE_TOP);
    const double step = speed * fmax(elapsed, 0.0);
    return fmax(-STROBE_MAX_STEP, fmin(STROBE_MAX_STEP, step));
}

static void drawStrobe(cairo_t *cr, const Ui *ui, Box b) {
    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_paint(cr);
    if (sounding(ui)) {
        const double stripe = b.w / STROBE_STRIPES;
        const double shift = (ui->strobe - floor(ui->strobe)) * 2 * stripe;
        cairo_set_source_rgb(cr, ui->tuned > 0.0f ? 0.3 : 0.85, 0.85, 0.35);
        for (double x = b.x - 2 * stripe + shift; x < b.x + b.w; x += 2 * stripe) {
            cairo_rectangle(cr, x, b.y, stripe, b.h);
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

/* The level as a bar from BAR_FLOOR_DB to full scale, with ticks every
 * 12 dB and the value beside it; nothing for an unknown level. */
static void drawLevel(cairo_t *cr, const Ui *ui, Box b, double unit) {
    const double textW = unit * 3.2;
    const Box bar = {b.x, b.y, b.w - textW, b.h};
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    cairo_fill(cr);
    char text[16] = "-- dB";
    if (!isnan(ui->level)) {
        const double fill = fmax(0.0, (ui->level - BAR_FLOOR_DB) / (TUNEPITCH_PLUGIN_MAX_DB - BAR_FLOOR_DB));
        if (ui->level >= -6.0)
            cairo_set_source_rgb(cr, 0.95, 0.35, 0.3);
        else if (ui->level >= -18.0)
            cairo_set_source_rgb(cr, 0.95, 0.85, 0.3);
        else
            cairo_set_source_rgb(cr, 0.3, 0.8, 0.4);
        cairo_rectangle(cr, bar.x, bar.y, bar.w * fill, bar.h);
        cairo_fill(cr);
        snprintf(text, sizeof text, "%.0f dB", ui->level);
    }
    cairo_set_source_rgb(cr, 0.07, 0.07, 0.09);
    cairo_set_line_width(cr, 1.0);
    for (double db = BAR_FLOOR_DB + 12.0; db < TUNEPITCH_PLUGIN_MAX_DB; db += 12.0) {
        const double x = bar.x + bar.w * (db - BAR_FLOOR_DB) / (TUNEPITCH_PLUGIN_MAX_DB - BAR_FLOOR_DB);
        cairo_move_to(cr, floor(x) + 0.5, bar.y);
        cairo_line_to(cr, floor(x) + 0.5, bar.y + bar.h);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.65, 0.65, 0.7);
    textIn(cr, text, b.h * 1.1, bar.x + bar.w + textW / 2, b.y + b.h / 2, textW * 0.9);
}

static void drawButton(cairo_t *cr, Box b, const char *label, double size) {
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
    cairo_rectangle(cr, b.x + 2, b.y + 2, b.w - 4, b.h - 4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    textAt(cr, label, size, b.x + b.w / 2, b.y + b.h / 2);
}

/* What the window shows as one line: the test's record of the drawing. */
static void describe(const Ui *ui, const char *name, const char *target, char *out, size_t size) {
    char level[16] = "--";
    if (!isnan(ui->level)) snprintf(level, sizeof level, "%.0f", ui->level);
    const TunepitchTuning *strings = strumStrings(ui);
    if (strings != NULL) {
        /* Each string as NUMBER:TARGET:CENTS, "--" not heard. */
        size_t at = (size_t)snprintf(out, size, "strings");
        for (int n = strings->count; n >= 1 && at < size; --n) {
            char note[TUNEPITCH_TUNER_NAME_SIZE], cents[16] = "--";
            spell(strings->notes[strings->count - n], ui->flats > 0.0f, note);
            if (heardString(ui, n)) snprintf(cents, sizeof cents, "%+.1f", ui->stringCents[n - 1]);
            at += (size_t)snprintf(out + at, size - at, " %d:%s:%s", n, note, cents);
        }
        if (at < size)
            snprintf(out + at, size - at, " a4 %.1f transpose %d mute %d level %s size %dx%d", ui->a4,
                     (int)ui->transpose, ui->mute > 0.0f, level, ui->width, ui->height);
    } else if (sounding(ui))
        snprintf(out, size,
                 "note %s hz %.2f cents %+.1f target %s %.2f string %d tuned %d a4 %.1f transpose %d mute %d level %s "
                 "size %dx%d",
                 name, ui->frequency, ui->cents, target, ui->target, (int)ui->string, ui->tuned > 0.0f, ui->a4,
                 (int)ui->transpose, ui->mute > 0.0f, level, ui->width, ui->height);
    else
        snprintf(out, size, "none a4 %.1f transpose %d mute %d level %s size %dx%d", ui->a4, (int)ui->transpose,
                 ui->mute > 0.0f, level, ui->width, ui->height);
}

/* The drawing surface and its XImage freed; the pixels are the
 * surface's. */
static void freeImage(Ui *ui) {
    if (ui->image != NULL) {
        ui->image->data = NULL; /* cairo's, freed with the surface */
        XDestroyImage(ui->image);
        ui->image = NULL;
    }
    if (ui->surface != NULL) cairo_surface_destroy(ui->surface);
    ui->surface = NULL;
}

/* The drawing surface and its XImage made again at the window's size (at
 * most MAX_SIDE a side); on failure neither, and nothing is drawn. */
static void makeImage(Ui *ui) {
    freeImage(ui);
    const int w = ui->width < MAX_SIDE ? ui->width : MAX_SIDE, h = ui->height < MAX_SIDE ? ui->height : MAX_SIDE;
    if (w <= 0 || h <= 0) return;
    /* ARGB32 is the visual's 0xRRGGBB in native byte order, the alpha
     * byte opaque for a 32-bit visual and ignored by a 24-bit one. */
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    XImage *image = XCreateImage(ui->display, ui->visual, (unsigned)ui->depth, ZPixmap, 0,
                                 (char *)cairo_image_surface_get_data(surface), (unsigned)w, (unsigned)h, 32,
                                 cairo_image_surface_get_stride(surface));
    if (image == NULL) {
        cairo_surface_destroy(surface);
        return;
    }
    const uint32_t one = 1;
    unsigned char first;
    memcpy(&first, &one, 1);
    image->byte_order = first ? LSBFirst : MSBFirst; /* Xlib swaps for the server */
    XInitImage(image);
    ui->surface = surface;
    ui->image = image;
}

/* Whether the window is gone with its parent, from the DestroyNotify that
 * the server sent before answering: a host that destroyed the parent
 * before this call is seen.  A caller that must see a destruction made at
 * the same time holds the server. */
static int destroyed(Ui *ui) {
    XSync(ui->display, False);
    XEvent event;
    while (XCheckTypedWindowEvent(ui->display, ui->window, DestroyNotify, &event)) ui->gone = 1;
    return ui->gone;
}

/* Every string of `strings` in a column of its own, thickest on the left
 * as a player looks down at the neck: its number, its target's name, a
 * vertical scale whose needle rises when sharp, and its cents; grey, with
 * no needle, while it is not heard. */
static void drawStrings(cairo_t *cr, const Ui *ui, const TunepitchTuning *strings, Box b, double unit) {
    const double column = b.w / strings->count;
    for (int n = strings->count; n >= 1; --n) {
        const int heard = heardString(ui, n);
        const double cents = ui->stringCents[n - 1];
        const double x = b.x + column * (strings->count - n), cx = x + column / 2, w = column * 0.8;
        char text[TUNEPITCH_TUNER_NAME_SIZE + 16];
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.6);
        snprintf(text, sizeof text, "%d", n);
        textIn(cr, text, unit * 0.55, cx, b.y + unit * 0.35, w);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        if (heard)
            cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
        else
            cairo_set_source_rgb(cr, 0.4, 0.4, 0.45);
        spell(strings->notes[strings->count - n], ui->flats > 0.0f, text);
        textIn(cr, text, unit * 0.9, cx, b.y + unit * 1.15, w);
        /* The scale: a dark bar, a tick at 0 and every 10 cents. */
        const Box scale = {cx - w * 0.3, b.y + unit * 1.8, w * 0.6, b.h - unit * 2.7};
        cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
        cairo_rectangle(cr, scale.x, scale.y, scale.w, scale.h);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.0);
        for (int c = -40; c <= 40; c += 10) {
            const double y = scale.y + scale.h * (0.5 - c / (2.0 * STRING_SCALE_CENTS));
            if (c == 0)
                cairo_set_source_rgb(cr, 0.3, 0.9, 0.4);
            else
                cairo_set_source_rgb(cr, 0.35, 0.35, 0.4);
            const double inset = c == 0 ? 0.0 : scale.w * 0.3;
            cairo_move_to(cr, scale.x + inset, floor(y) + 0.5);
            cairo_line_to(cr, scale.x + scale.w - inset, floor(y) + 0.5);
            cairo_stroke(cr);
        }
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        if (heard) {
            const double shown = fmax(-STRING_SCALE_CENTS, fmin(STRING_SCALE_CENTS, cents));
            const double y = scale.y + scale.h * (0.5 - shown / (2.0 * STRING_SCALE_CENTS));
            needleColour(cr, cents);
            cairo_set_line_width(cr, fmax(2.0, unit / 6));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, scale.x - w * 0.1, y);
            cairo_line_to(cr, scale.x + scale.w + w * 0.1, y);
            cairo_stroke(cr);
            snprintf(text, sizeof text, "%+.1f", cents);
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.9);
        } else {
            snprintf(text, sizeof text, "--");
            cairo_set_source_rgb(cr, 0.4, 0.4, 0.45);
        }
        textIn(cr, text, unit * 0.55, cx, b.y + b.h - unit * 0.4, w);
    }
}

static void finish(Ui *ui, cairo_t *cr, const Layout *layout, const char *name, const char *target);

static void draw(Ui *ui) {
    if (ui->surface == NULL || ui->gone) return;
    const Layout l = layoutOf(ui->width, ui->height);
    cairo_t *cr = cairo_create(ui->surface);
    cairo_set_source_rgb(cr, 0.07, 0.07, 0.09);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const TunepitchTuning *strings = strumStrings(ui);
    char name[TUNEPITCH_TUNER_NAME_SIZE] = "", target[TUNEPITCH_TUNER_NAME_SIZE] = "--";
    char text[96];
    if (strings != NULL) {
        /* Every string, over the meter, the strobe, the name and the readout. */
        const Box all = {l.meter.x, l.meter.y, l.meter.w, l.readout.y + l.readout.h - l.meter.y};
        drawStrings(cr, ui, strings, all, l.unit);
        finish(ui, cr, &l, name, target);
        return;
    }
    drawMeter(cr, ui, l.meter);
    drawStrobe(cr, ui, l.strobe);

    /* The names are the library's for the written MIDI notes, the ones the
     * plugin's scale points show, respelt with flats when asked.  The
     * target's is the large one: with an instrument a string far off still
     * shows its own note, so the peg is turned the right way. */
    const int on = sounding(ui);
    if (on) {
        spell((int)ui->note, ui->flats > 0.0f, name);
        spell(targetNote(ui), ui->flats > 0.0f, target);
    }
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    if (on) {
        const int tuned = ui->tuned > 0.0f;
        const char *large = ui->target > 0.0f ? target : name;
        if (tuned) {
            /* The in-tune mark: a green frame round the name. */
            cairo_set_source_rgb(cr, 0.3, 0.9, 0.4);
            cairo_set_line_width(cr, fmax(2.0, l.unit / 8));
            cairo_rectangle(cr, l.name.x + l.unit * 0.1, l.name.y, l.name.w - l.unit * 0.2, l.name.h);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, tuned ? 0.3 : 0.97, tuned ? 0.95 : 0.97, tuned ? 0.4 : 0.97);
        textIn(cr, large, l.name.h * 0.85, l.name.x + l.name.w / 2, l.name.y + l.name.h / 2, l.name.w * 0.6);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        char side[48];
        cairo_set_source_rgb(cr, 0.65, 0.65, 0.7);
        if (ui->string > 0.0f) {
            snprintf(side, sizeof side, "string %d", (int)ui->string);
            textIn(cr, side, l.unit * 0.6, l.name.x + l.name.w * 0.1, l.name.y + l.name.h * 0.3, l.name.w * 0.18);
        }
        if (ui->target > 0.0f) {
            snprintf(side, sizeof side, "%.2f Hz", ui->target);
            textIn(cr, side, l.unit * 0.6, l.name.x + l.name.w * 0.9, l.name.y + l.name.h * 0.3, l.name.w * 0.18);
        }
        if (tuned) {
            cairo_set_source_rgb(cr, 0.3, 0.9, 0.4);
            textIn(cr, "in tune", l.unit * 0.6, l.name.x + l.name.w * 0.9, l.name.y + l.name.h * 0.7, l.name.w * 0.18);
        }
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    } else {
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
        textAt(cr, "no note", l.name.h * 0.45, l.name.x + l.name.w / 2, l.name.y + l.name.h / 2);
    }
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    if (on) {
        /* The sounding note's own name too where it is not the target's. */
        if (ui->target > 0.0f && strcmp(name, target) != 0)
            snprintf(text, sizeof text, "%.2f Hz (%s)   %+.1f cents", ui->frequency, name, ui->cents);
        else
            snprintf(text, sizeof text, "%.2f Hz   %+.1f cents", ui->frequency, ui->cents);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.9);
    } else {
        snprintf(text, sizeof text, "-- Hz");
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
    }
    textAt(cr, text, l.readout.h * 0.8, l.readout.x + l.readout.w / 2, l.readout.y + l.readout.h / 2);
    finish(ui, cr, &l, name, target);
}

/* The level bar and the controls, under either display; then the drawing
 * put into the window, and recorded. */
static void finish(Ui *ui, cairo_t *cr, const Layout *layout, const char *name, const char *target) {
    const Layout l = *layout;
    char text[96];
    drawLevel(cr, ui, l.level, l.unit);

    for (int i = 0; i < FOCUS_COUNT; ++i) {
        const Box c = l.controls[i];
        const int muted = i == FOCUS_MUTE && ui->mute > 0.0f;
        cairo_set_source_rgb(cr, muted ? 0.7 : 0.16, muted ? 0.2 : 0.16, muted ? 0.2 : 0.19);
        cairo_rectangle(cr, c.x, c.y, c.w, c.h);
        cairo_fill(cr);
        if (i == ui->focus && ui->focused) {
            cairo_set_source_rgb(cr, 0.4, 0.7, 1.0);
            cairo_set_line_width(cr, fmax(2.0, l.unit / 10));
            cairo_rectangle(cr, c.x + 1, c.y + 1, c.w - 2, c.h - 2);
            cairo_stroke(cr);
        }
        /* A small caption over the value, which stays large. */
        static const char *const captions[FOCUS_COUNT] = {"A4 Hz", "transpose", "output"};
        if (i == FOCUS_A4)
            snprintf(text, sizeof text, "%.1f", ui->a4);
        else if (i == FOCUS_TRANSPOSE)
            snprintf(text, sizeof text, "%+d", (int)ui->transpose);
        else
            snprintf(text, sizeof text, "%s", muted ? "MUTED" : "mute");
        const double width = i < 2 ? c.w - 2.2 * c.h : c.w * 0.9;
        cairo_set_source_rgb(cr, 0.65, 0.65, 0.7);
        textIn(cr, captions[i], l.unit * 0.45, c.x + c.w / 2, c.y + c.h * 0.25, width);
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
        textIn(cr, text, l.unit * 0.8, c.x + c.w / 2, c.y + c.h * 0.64, width);
        if (i < 2) {
            drawButton(cr, l.minus[i], "-", l.unit);
            drawButton(cr, l.plus[i], "+", l.unit);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(ui->surface);
    /* One round trip a frame, so that a window gone with its parent is not
     * drawn into: that would be an X error, which ends most hosts. */
    if (destroyed(ui)) return;
    XPutImage(ui->display, ui->window, ui->gc, ui->image, 0, 0, 0, 0, (unsigned)ui->image->width,
              (unsigned)ui->image->height);
    /* Drawn before this returns: a host that destroys the parent next, on
     * its own connection, could otherwise have the server take that first
     * and this frame's image after it, an X error on a window gone. */
    XSync(ui->display, False);

    if (ui->record[0] != '\0') {
        char line[sizeof ui->recorded];
        describe(ui, name, target, line, sizeof line);
        if (strcmp(line, ui->recorded) != 0) {
            FILE *f = fopen(ui->record, "a");
            if (f != NULL) {
                fprintf(f, "%s\n", line);
                fclose(f);
            }
            memcpy(ui->recorded, line, sizeof line);
        }
    }
}

/* A control moved to a new value, clamped to its range, and written to
 * the plugin through the host. */
static void setControl(Ui *ui, int focus, float value) {
    uint32_t port = PORT_MUTE;
    if (focus == FOCUS_A4) {
        value = fminf(fmaxf(value, (float)TUNEPITCH_TUNER_MIN_A4), (float)TUNEPITCH_TUNER_MAX_A4);
        // Keeps A4 on whole tenths, so repeated steps of 0.1 do not gather float error: 440.26
        // becomes 440.3.
        value = roundf(value * 10.0f) / 10.0f;
        ui->a4 = value;
        port = PORT_A4;
    } else if (focus == FOCUS_TRANSPOSE) {
        // Whole semitone steps: rounded first, then held to the range.
        value = fminf(fmaxf(roundf(value), TUNEPITCH_TUNER_MIN_TRANSPOSE), TUNEPITCH_TUNER_MAX_TRANSPOSE);
        ui->transpose = value;
        port = PORT_TRANSPOSE;
    } else {
        value = value > 0.0f ? 1.0f : 0.0f;
        ui->mute = value;
    }
    // Format 0 is LV2's plain float for a control port. The pointer is to a local and ends with
    // this call. The field was set above, so the window shows the new value without waiting for
    // the host to report it.
    ui->write(ui->controller, port, sizeof value, 0, &value);
    ui->dirty = 1;
}

static void step(Ui *ui, int focus, float direction, int fine) {
    // fine matters for A4 alone. Mute ignores the direction and toggles, so callers that want up
    // and down to mean something must leave it out, as onKey does.
    if (focus == FOCUS_A4)
        setControl(ui, focus, ui->a4 + direction * (fine ? 0.1f : 1.0f));
    else if (focus == FOCUS_TRANSPOSE)
        setControl(ui, focus, ui->transpose + direction);
    else
        setControl(ui, focus, ui->mute > 0.0f ? 0.0f : 1.0f);
}

static void onKey(Ui *ui, XKeyEvent *event) {
    // Index 0 gives the key's unshifted symbol, so Shift+Up still arrives as Up, and Shift is read
    // from the event's state instead.
    const KeySym key = XLookupKeysym(event, 0);
    const int shift = (event->state & ShiftMask) != 0;
    ui->focused = 1;
    ui->dirty = 1;
    switch (key) {
        case XK_Tab:
        case XK_ISO_Left_Tab:
            // Going back adds FOCUS_COUNT - 1, since % of a negative number would be negative in
            // C: from 0, (0 + 2) % 3 gives 2, the last control.
            ui->focus = (ui->focus + (shift || key == XK_ISO_Left_Tab ? FOCUS_COUNT - 1 : 1)) % FOCUS_COUNT;
            break;
        case XK_Up:
        case XK_Right:
        case XK_KP_Add:
        case XK_plus:
            if (ui->focus != FOCUS_MUTE) step(ui, ui->focus, 1.0f, shift);
            break;
        case XK_Down:
        case XK_Left:
        case XK_KP_Subtract:
        case XK_minus:
            if (ui->focus != FOCUS_MUTE) step(ui, ui->focus, -1.0f, shift);
            break;
        case XK_space:
        case XK_Return:
        case XK_KP_Enter:
            if (ui->focus == FOCUS_MUTE) step(ui, FOCUS_MUTE, 1.0f, 0);
            break;
        case XK_Home:
            // For transpose 0 is no shift, and for mute it means sound on.
            setControl(ui, ui->focus, ui->focus == FOCUS_A4 ? DEFAULT_A4 : 0.0f);
            break;
        default:
            break;
    }
}

static void onButton(Ui *ui, XButtonEvent *event) {
    const Layout l = layoutOf(ui->width, ui->height);
    /* Clicks also take the keyboard, as a widget takes focus. */
    XSetInputFocus(ui->display, ui->window, RevertToParent, CurrentTime);
    for (int i = 0; i < FOCUS_COUNT; ++i) {
        // The controls do not overlap, so the first hit is the only one; a click elsewhere just
        // takes the keyboard.
        if (!inside(l.controls[i], event->x, event->y)) continue;
        ui->focus = i;
        ui->focused = 1;
        ui->dirty = 1;
        // X reports the wheel as buttons 4 (up) and 5 (down), and it works anywhere on a control;
        // on mute either way toggles. A left click between the two buttons of A4 or transpose only
        // moves the focus.
        if (event->button == Button4 || event->button == Button5)
            step(ui, i, event->button == Button4 ? 1.0f : -1.0f, (event->state & ShiftMask) != 0);
        else if (event->button != Button1)
            return;
        else if (i == FOCUS_MUTE)
            step(ui, i, 1.0f, 0);
        else if (inside(l.minus[i], event->x, event->y))
            step(ui, i, -1.0f, (event->state & ShiftMask) != 0);
        else if (inside(l.plus[i], event->x, event->y))
            step(ui, i, 1.0f, (event->state & ShiftMask) != 0);
        return;
    }
}

/* Instantiation class, in the host's UI thread as every function of a UI
 * is: opens its own X connection and makes the window.  NULL without an X
 * display, for another plugin, for a parent whose visual is not 24- or
 * 32-bit true colour, or out of memory. */
static LV2UI_Handle instantiate(const LV2UI_Descriptor *descriptor, const char *pluginUri, const char *bundlePath,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget *widget,
                                const LV2_Feature *const *features) {
    (void)descriptor;
    (void)bundlePath;
    if (strcmp(pluginUri, TUNEPITCH_TUNER_URI) != 0) return NULL;
    Window parent = 0;
    const LV2UI_Resize *resize = NULL;
    for (int i = 0; features != NULL && features[i] != NULL; ++i) {
        if (strcmp(features[i]->URI, LV2_UI__parent) == 0) parent = (Window)(uintptr_t)features[i]->data;
        if (strcmp(features[i]->URI, LV2_UI__resize) == 0) resize = features[i]->data;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) return NULL;
    const int screen = DefaultScreen(display);
    if (parent == 0) parent = RootWindow(display, screen);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, parent, &attributes)) {
        XCloseDisplay(display);
        return NULL;
    }
    /* The window takes its parent's visual; the pixels are cairo's
     * 0xRRGGBB words. */
    const Visual *v = attributes.visual;
    if (v->class != TrueColor || (attributes.depth != 24 && attributes.depth != 32) || v->red_mask != 0xff0000 ||
        v->green_mask != 0xff00 || v->blue_mask != 0xff) {
        XCloseDisplay(display);
        return NULL;
    }
    Ui *ui = calloc(1, sizeof *ui);
    if (ui == NULL) {
        XCloseDisplay(display);
        return NULL;
    }
    ui->write = write;
    ui->controller = controller;
    ui->resize = resize;
    ui->display = display;
    ui->visual = attributes.visual;
    ui->depth = attributes.depth;
    ui->a4 = DEFAULT_A4;
    ui->note = -1.0f;
    ui->level = (float)TUNEPITCH_PLUGIN_MIN_DB;
    ui->width = WIDTH;
    ui->height = HEIGHT;
    const char *record = getenv("TUNEPITCH_UI_RECORD");
    if (record != NULL && strlen(record) < sizeof ui->record) strcpy(ui->record, record);

    ui->window = XCreateSimpleWindow(display, parent, 0, 0, WIDTH, HEIGHT, 0, BlackPixel(display, screen),
                                     BlackPixel(display, screen));
    ui->gc = XCreateGC(display, ui->window, 0, NULL);
    XStoreName(display, ui->window, "tunepitch tuner");
    XSizeHints hints = {0};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = 220;
    hints.min_height = 150;
    hints.base_width = WIDTH;
    hints.base_height = HEIGHT;
    XSetWMNormalHints(display, ui->window, &hints);
    XSelectInput(display, ui->window,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | KeyPressMask | FocusChangeMask);
    XMapRaised(display, ui->window);
    makeImage(ui);
    XFlush(display);
    if (resize != NULL) resize->ui_resize(resize->handle, WIDTH, HEIGHT);
    clock_gettime(CLOCK_MONOTONIC, &ui->last);
    ui->dirty = 1;
    /* An X11 UI's widget is its window's number. */
    *widget = (LV2UI_Widget)(uintptr_t)ui->window;  // NOLINT(performance-no-int-to-ptr)
    return ui;
}

/* Instantiation class, in the UI thread; also called after the host
 * destroyed the parent window (and with it this one): then the window is
 * not destroyed again, which would be an X error. */
static void cleanup(LV2UI_Handle handle) {
    Ui *ui = handle;
    freeImage(ui);
    XGrabServer(ui->display);
    if (!destroyed(ui)) XDestroyWindow(ui->display, ui->window);
    XUngrabServer(ui->display);
    XFreeGC(ui->display, ui->gc);
    XCloseDisplay(ui->display);
    free(ui);
}

/* A control's value moved into [lo, hi]; NaN keeps `current`. */
static float clampControl(float value, float lo, float hi, float current) {
    if (isnan(value)) return current;
    return value < lo ? lo : value > hi ? hi : value;
}

/* In the UI thread, as often as the plugin's outputs change: it only
 * stores each value in its port's range (no one else checks what a host
 * sends) and returns at once, with no allocation or system call. */
static void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void *buffer) {
    Ui *ui = handle;
    if (format != 0 || size != sizeof(float)) return;
    const float value = *(const float *)buffer;
    switch (port) {
        case PORT_A4:
            ui->a4 = clampControl(value, (float)TUNEPITCH_TUNER_MIN_A4, (float)TUNEPITCH_TUNER_MAX_A4, ui->a4);
            break;
        case PORT_MUTE:
            ui->mute = value > 0.0f ? 1.0f : 0.0f;
            break;
        case PORT_TRANSPOSE:
            ui->transpose = roundf(clampControl(value, (float)TUNEPITCH_TUNER_MIN_TRANSPOSE,
                                                (float)TUNEPITCH_TUNER_MAX_TRANSPOSE, ui->transpose));
            break;
        case PORT_FREQUENCY:
            /* Outside the port's range (or NaN) is no note. */
            ui->frequency = value > 0.0f && value <= (float)TUNEPITCH_PLUGIN_MAX_HZ ? value : 0.0f;
            break;
        case PORT_NOTE:
            ui->note = value >= 0.0f && value <= 127.0f ? roundf(value) : -1.0f;
            break;
        case PORT_CENTS:
            ui->cents = clampControl(value, -(float)TUNEPITCH_PLUGIN_MAX_AWAY, (float)TUNEPITCH_PLUGIN_MAX_AWAY, NAN);
            break;
        case PORT_FLATS:
            ui->flats = value > 0.0f ? 1.0f : 0.0f;
            break;
        case PORT_STRING:
            ui->string = value >= 1.0f && value <= (float)TUNEPITCH_TUNING_MAX_STRINGS ? roundf(value) : 0.0f;
            break;
        case PORT_TARGET:
            ui->target = value > 0.0f && value <= (float)TUNEPITCH_PLUGIN_MAX_HZ ? value : 0.0f;
            break;
        case PORT_IN_TUNE:
            ui->tuned = value > 0.0f ? 1.0f : 0.0f;
            break;
        case PORT_LEVEL:
            ui->level = clampControl(value, (float)TUNEPITCH_PLUGIN_MIN_DB, (float)TUNEPITCH_PLUGIN_MAX_DB, NAN);
            break;
        case PORT_SHOW_ALL:
            ui->showAll = value > 0.0f ? 1.0f : 0.0f;
            break;
        case PORT_STRUM_TUNING:
            /* A tuning not in the table is none: the one-note display. */
            ui->strumTuning = value >= 1.0f && value <= (float)tunepitchTuningPresetCount() ? roundf(value) : 0.0f;
            break;
        default:
            if (port >= PORT_STRINGS && port < PORT_CAPO) {
                const uint32_t n = (port - PORT_STRINGS) / 2;
                if ((port - PORT_STRINGS) % 2 == 0)
                    ui->stringCents[n] = clampControl(value, -(float)TUNEPITCH_PLUGIN_STRUM_CENTS,
                                                      (float)TUNEPITCH_PLUGIN_STRUM_CENTS, NAN);
                else
                    ui->stringHeard[n] = value > 0.0f ? 1.0f : 0.0f;
                break;
            }
            return;
    }
    ui->dirty = 1;
}

/* In the UI thread, as the host finds time: the window's events, then the
 * drawing if anything changed.  Always 0 (the window stays open). */
static int idle(LV2UI_Handle handle) {
    Ui *ui = handle;
    while (XPending(ui->display) > 0) {
        XEvent event;
        XNextEvent(ui->display, &event);
        switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) ui->dirty = 1;
                break;
            case ConfigureNotify:
                if (event.xconfigure.width != ui->width || event.xconfigure.height != ui->height) {
                    ui->width = event.xconfigure.width;
                    ui->height = event.xconfigure.height;
                    makeImage(ui);
                    ui->dirty = 1;
                }
                break;
            case DestroyNotify:
                /* With its parent: nothing more is drawn. */
                if (event.xdestroywindow.window == ui->window) ui->gone = 1;
                break;
            case ButtonPress:
                onButton(ui, &event.xbutton);
                break;
            case KeyPress:
                onKey(ui, &event.xkey);
                break;
            case FocusIn:
            case FocusOut:
                ui->focused = event.type == FocusIn;
                ui->dirty = 1;
                break;
            default:
                break;
        }
    }
    /* The strobe moves for the time since the last frame, measured, as
     * hosts repaint at their own rate. */
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double elapsed = (double)(now.tv_sec - ui->last.tv_sec) + 1e-9 * (double)(now.tv_nsec - ui->last.tv_nsec);
    ui->last = now;
    if (sounding(ui)) {
        ui->strobe += strobeStep(ui->cents, elapsed);
        ui->strobe -= floor(ui->strobe);
        ui->dirty = 1;
    }
    if (ui->dirty) {
        ui->dirty = 0;
        draw(ui);
    }
    return 0;
}

/* Discovery class: the idle interface, the only one offered. */
static const void *extensionData(const char *uri) {
    // Static, because the host uses the pointer after this call returns.
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return NULL;
}

static const LV2UI_Descriptor descriptor = {TUNEPITCH_TUNER_UI_URI, instantiate, cleanup, portEvent, extensionData};

/* Discovery class: the one window, at index 0; NULL past it. */
LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t index) { return index == 0 ? &descriptor : NULL; }
