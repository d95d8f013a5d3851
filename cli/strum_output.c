/* SPDX-License-Identifier: MIT */
#include "strum_output.h"

#include <math.h>

#include "report.h"

/* A strum is listed this long after its onset: every string reads within
 * a cent by then. */
#define STRUM_ROW_SECONDS 0.5

static void listStrum(StrumOutput *o) {
    const TunepitchStrumDisplay *d = &o->strum;
    emit(o->json ? "{\"time\": %.3f, \"strings\": [" : "%.2f", d->onset);
    for (int k = 0; k < d->count; ++k) {
        const TunepitchStrumString *s = &d->strings[k];
        const char *target = o->naming.approxFreqToPitchString(s->targetHz * (440.0 / o->a4));
        /* Cents that print as zero print as +0.0, never -0.0. */
        const double cents = fabs(s->cents) < 0.05 ? 0.0 : s->cents;
        if (o->json && s->sounding)
            emit("%s{\"string\": %d, \"target\": \"%s\", \"hz\": %.3f, \"cents\": %.2f}", k ? ", " : "", s->string,
                 target, s->hz, s->cents);
        else if (o->json)
            emit("%s{\"string\": %d, \"target\": \"%s\", \"hz\": null, \"cents\": null}", k ? ", " : "", s->string,
                 target);
        else if (s->sounding)
            emit(" %d:%s %+.1f", s->string, target, cents);
        else
            emit(" %d:%s -", s->string, target);
    }
    emit(o->json ? "]}\n" : "\n");
    if (o->live) flushOut();
    o->listed = d->strums;
    o->pending = 0;
}

void strumOutputDisplay(StrumOutput *o, const TunepitchStrumDisplay *d) {
    if (o->pending && d->onset != o->strum.onset) listStrum(o);
    if (d->strums > o->listed) {
        o->pending = 1;
        o->strum = *d;
        if (d->time >= d->onset + STRUM_ROW_SECONDS) listStrum(o);
    }
}

void strumOutputFinish(StrumOutput *o) {
    if (o->pending) listStrum(o);
    closeOut();
}
