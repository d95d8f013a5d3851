/* SPDX-License-Identifier: MIT */
#include "output.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "report.h"

/* Cents that print as zero at `step` print as +0.0, never -0.0: a note in
 * tune would otherwise flicker between the two. */
static double zeroWithoutSign(double cents, double step) { return fabs(cents) < step / 2 ? 0.0 : cents; }

/* One JSON object on a line of its own, keys in the order given.  Names are
 * letters, digits, '#' and '-', so text needs no escapes; a NULL text and a
 * number that is not finite are null. */
typedef struct {
    const char *key;
    const char *text; /* a text field where `decimals` < 0 */
    double number;
    int decimals;
} JsonField;

static void writeJson(const JsonField *fields, size_t count) {
    emit("{");
    for (size_t i = 0; i < count; ++i) {
        const JsonField *f = &fields[i];
        emit("%s\"%s\": ", i == 0 ? "" : ", ", f->key);
        if (f->decimals < 0 ? f->text == NULL : !isfinite(f->number))
            emit("null");
        else if (f->decimals < 0)
            emit("\"%s\"", f->text);
        else
            emit("%.*f", f->decimals, f->number);
    }
    emit("}\n");
}

/* A row of --json: a note, or with `name` NULL none. */
static void jsonRow(double time, const char *name, int midiNote, double hz, double cents, double level) {
    const double none = NAN;
    const int note = name != NULL;
    const JsonField row[] = {
        {"time", NULL, time, 3},
        {"name", name, 0.0, -1},
        {"midi", NULL, note ? midiNote : none, 0},
        {"hz", NULL, note ? hz : none, 3},
        {"cents", NULL, note ? cents : none, 2},
        {"level", NULL, level, 1},
    };
    writeJson(row, sizeof row / sizeof row[0]);
}

static void listNote(const Output *o, const TunepitchListedNote *n) {
    if (o->mode != LIST) return;
    if (o->json)
        jsonRow(n->time, n->name, n->midiNote, n->hz, n->cents, n->level);
    else
        emit("%.2f %s %d %.2f %+.1f\n", n->time, n->name, n->midiNote, n->hz, zeroWithoutSign(n->cents, 0.1));
    if (o->live) flushOut();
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

void outputDisplay(Output *o, const TunepitchDisplay *d) {
    const int starts = tunepitchNoteListStarts(&o->list, d);
    TunepitchListedNote ended;
    if (tunepitchNoteListShow(&o->list, d, &ended)) listNote(o, &ended);

    char line[sizeof o->last];
    if (o->mode == TRACE) {
        if (d->sounding)
            snprintf(line, sizeof line, "%s %.3f %+.2f", d->name, d->frequency, zeroWithoutSign(d->cents, 0.01));
        else
            snprintf(line, sizeof line, "-");
        if (starts || strcmp(line, o->last) != 0) {
            if (o->json)
                jsonRow(d->time, d->sounding ? d->name : NULL, d->midiNote, d->frequency, d->cents, d->level);
            else
                emit("%.3f %s\n", d->time, line);
            if (o->live) flushOut();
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

void outputFinish(Output *o) {
    TunepitchListedNote ended;
    if (tunepitchNoteListEnd(&o->list, &ended)) listNote(o, &ended);
    if (o->drawn) emit("\n");
    closeOut();
}
