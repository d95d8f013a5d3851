/* SPDX-License-Identifier: MIT */
/* For report.h's sigset_t, POSIX: -pthread implies it, a build without PortAudio has none. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */
#include "strum_output.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "report.h"

/* A strum is listed this long after its onset: every string reads within
 * a cent by then. */
#define STRUM_ROW_SECONDS 0.5

/* Cents that print as zero at `step` print as +0.0, never -0.0. */
static double unsignedZero(double cents, double step) { return fabs(cents) < step / 2 ? 0.0 : cents; }

static const char *targetOf(const StrumOutput *o, const TunepitchStrumString *s) {
    return o->naming.approxFreqToPitchString(s->targetHz * (440.0 / o->a4));
}

/* A row's strings as JSON, `hz` and `cents` null for a string not heard. */
static void jsonStrings(const StrumOutput *o, const TunepitchStrumDisplay *d) {
    for (int k = 0; k < d->count; ++k) {
        const TunepitchStrumString *s = &d->strings[k];
        if (s->sounding)
            emit("%s{\"string\": %d, \"target\": \"%s\", \"hz\": %.3f, \"cents\": %.2f}", k ? ", " : "", s->string,
                 targetOf(o, s), s->hz, s->cents);
        else
            emit("%s{\"string\": %d, \"target\": \"%s\", \"hz\": null, \"cents\": null}", k ? ", " : "", s->string,
                 targetOf(o, s));
    }
}

/* The strings as a human row: number:target and cents to `decimals`, or -. */
static void textStrings(const StrumOutput *o, const TunepitchStrumDisplay *d, int decimals, char *text, size_t size) {
    size_t used = 0;
    text[0] = '\0';
    for (int k = 0; k < d->count && used < size; ++k) {
        const TunepitchStrumString *s = &d->strings[k];
        const double step = decimals == 1 ? 0.1 : 0.01;
        const int n = s->sounding ? snprintf(text + used, size - used, " %d:%s %+.*f", s->string, targetOf(o, s),
                                             decimals, unsignedZero(s->cents, step))
                                  : snprintf(text + used, size - used, " %d:%s -", s->string, targetOf(o, s));
        if (n > 0) used += (size_t)n;
    }
}

static void listStrum(StrumOutput *o) {
    const TunepitchStrumDisplay *d = &o->strum;
    if (o->json) {
        emit("{\"time\": %.3f, \"strings\": [", d->onset);
        jsonStrings(o, d);
        emit("]}\n");
    } else {
        char text[sizeof o->last];
        textStrings(o, d, 1, text, sizeof text);
        emit("%.2f%s\n", d->onset, text);
    }
    if (o->live) flushOut();
    o->listed = d->strums;
    o->pending = 0;
}

/* A row whenever what the display shows changes: which view (every
 * string, or one note) and each string's cents to a hundredth. */
static void traceStrum(StrumOutput *o, const TunepitchStrumDisplay *d) {
    char text[sizeof o->last - 8];
    textStrings(o, d, 2, text, sizeof text);
    char line[sizeof o->last];
    snprintf(line, sizeof line, "%s%s", d->showAll ? "all" : "one", text);
    if (strcmp(line, o->last) == 0) return;
    memcpy(o->last, line, sizeof line);
    if (o->json) {
        emit("{\"time\": %.3f, \"show_all\": %s, \"strummed\": %s, \"strings\": [", d->time,
             d->showAll ? "true" : "false", d->strummed ? "true" : "false");
        jsonStrings(o, d);
        emit("]}\n");
    } else {
        emit("%.3f %s\n", d->time, line);
    }
    if (o->live) flushOut();
}

/* The meter: a block of a line per string, redrawn in place; after a
 * string alone, the one-note meter on its first line and the rest blank. */
static void drawMeter(StrumOutput *o, const TunepitchStrumDisplay *d, const TunepitchDisplay *one) {
    char block[sizeof o->last];
    size_t used = 0;
    block[0] = '\0';
    for (int k = 0; k < d->count && used < sizeof block; ++k) {
        const TunepitchStrumString *s = &d->strings[k];
        char line[96] = "";
        if (!d->showAll) {
            if (k == 0) outputMeterLine(one, line, sizeof line);
        } else if (s->sounding) {
            char needle[OUTPUT_NEEDLE_SIZE];
            outputNeedle(s->cents, needle);
            snprintf(line, sizeof line, "%d %-4s %8.2f Hz  %+5.1f c  [%s]", s->string, targetOf(o, s), s->hz,
                     unsignedZero(s->cents, 0.1), needle);
        } else {
            snprintf(line, sizeof line, "%d %-4s -", s->string, targetOf(o, s));
        }
        const int n = snprintf(block + used, sizeof block - used, "%s%s", k ? "\n" : "", line);
        if (n > 0) used += (size_t)n;
    }
    if (o->drawn && strcmp(block, o->last) == 0) return;
    memcpy(o->last, block, sizeof block);
    /* Back to the block's first line, then each line drawn and the rest of
     * it cleared. */
    if (o->drawn > 1) emit("\r\033[%dA", o->drawn - 1);
    emit("\r");
    for (int k = 0, at = 0; k < d->count; ++k) {
        const char *end = strchr(block + at, '\n');
        const int length = end != NULL ? (int)(end - (block + at)) : (int)strlen(block + at);
        emit("%s%.*s\033[K", k ? "\n" : "", length, block + at);
        at += length + (end != NULL);
    }
    flushOut();
    o->drawn = d->count;
}

void strumOutputDisplay(StrumOutput *o, const TunepitchStrumDisplay *d, const TunepitchDisplay *one) {
    if (o->mode == TRACE) {
        traceStrum(o, d);
        return;
    }
    if (o->mode == METER) {
        drawMeter(o, d, one);
        return;
    }
    if (o->pending && d->onset != o->strum.onset) listStrum(o);
    if (d->strums > o->listed) {
        o->pending = 1;
        o->strum = *d;
        if (d->time >= d->onset + STRUM_ROW_SECONDS) listStrum(o);
    }
}

void strumOutputFinish(StrumOutput *o) {
    if (o->pending) listStrum(o);
    if (o->drawn) emit("\n");
    closeOut();
}
