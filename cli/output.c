/* SPDX-License-Identifier: MIT */
/* For report.h's sigset_t, POSIX: -pthread implies it, a build without PortAudio has none. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */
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
    const char *text; /* a text field where `decimals` < 0: quoted at -1, as it is at -2 */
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
        else if (f->decimals == -1)
            emit("\"%s\"", f->text);
        else if (f->decimals == -2)
            emit("%s", f->text);
        else
            emit("%.*f", f->decimals, f->number);
    }
    emit("}\n");
}

/* A row of --list or --trace: a note, or with `name` NULL none.  The
 * target's fields come from a display of the note. */
typedef struct {
    double time;
    const char *name;
    int midiNote;
    double hz, cents;
    const TunepitchDisplay *shown;
    int inTune;
    double level;
} Row;

static void jsonRow(const Row *r) {
    const double none = NAN;
    const int note = r->name != NULL;
    const TunepitchDisplay *d = r->shown;
    const JsonField row[] = {
        {"time", NULL, r->time, 3},
        {"name", r->name, 0.0, -1},
        {"midi", NULL, note ? r->midiNote : none, 0},
        {"hz", NULL, note ? r->hz : none, 3},
        {"cents", NULL, note ? r->cents : none, 2},
        {"target", note ? d->target : NULL, 0.0, -1},
        {"target_hz", NULL, note ? d->targetHz : none, 3},
        {"string", NULL, note && d->string > 0 ? d->string : none, 0},
        {"degree", NULL, note && d->degree >= 0 ? d->degree : none, 0},
        {"in_tune", note ? (r->inTune ? "true" : "false") : NULL, 0.0, -2},
        {"level", NULL, r->level, 1},
    };
    writeJson(row, sizeof row / sizeof row[0]);
}

/* What a human row shows after the cents: the target and its Hz, which
 * the cents are against, then the string, the scale degree and the mark. */
static void targetText(const TunepitchDisplay *d, int inTune, int hzDecimals, char *text, size_t size) {
    int n = snprintf(text, size, "%s %.*f", d->target, hzDecimals, d->targetHz);
    if (d->string > 0 && n >= 0 && (size_t)n < size) n += snprintf(text + n, size - (size_t)n, " string %d", d->string);
    if (d->degree >= 0 && n >= 0 && (size_t)n < size)
        n += snprintf(text + n, size - (size_t)n, " degree %d", d->degree);
    if (inTune && n >= 0 && (size_t)n < size) snprintf(text + n, size - (size_t)n, " in-tune");
}

static void listNote(const Output *o, const TunepitchListedNote *n) {
    if (o->mode != LIST) return;
    if (o->json) {
        const Row row = {n->time, n->name, n->midiNote, n->hz, n->cents, &o->latest, o->noteInTune, n->level};
        jsonRow(&row);
    } else {
        char target[64];
        targetText(&o->latest, o->noteInTune, 2, target, sizeof target);
        emit("%.2f %s %d %.2f %+.1f %s\n", n->time, n->name, n->midiNote, n->hz, zeroWithoutSign(n->cents, 0.1),
             target);
    }
    if (o->live) flushOut();
}

void outputNeedle(double cents, char meter[OUTPUT_NEEDLE_SIZE]) {
    int needle = 10 + (int)lround(fmax(-60.0, fmin(60.0, cents)) / 5.0);
    if (needle < 0) needle = 0;
    if (needle > 20) needle = 20;
    for (int i = 0; i < 21; ++i) meter[i] = i == 10 ? '|' : '-';
    meter[needle] = '*';
    meter[21] = '\0';
}

void outputMeterLine(const TunepitchDisplay *d, char *line, size_t size) {
    if (!d->sounding) {
        snprintf(line, size, "-");
        return;
    }
    char meter[OUTPUT_NEEDLE_SIZE];
    outputNeedle(d->cents, meter);
    char target[40] = "";
    if (d->string > 0)
        snprintf(target, sizeof target, "  string %d %s", d->string, d->target);
    else if (d->degree >= 0)
        snprintf(target, sizeof target, "  degree %d %s", d->degree, d->target);
    else if (strcmp(d->target, d->name) != 0)
        snprintf(target, sizeof target, "  target %s", d->target);
    snprintf(line, size, "%-4s %8.2f Hz  %+5.1f c  [%s]%s%s", d->name, d->frequency, zeroWithoutSign(d->cents, 0.1),
             meter, target, d->inTune ? "  in tune" : "");
}

static const char *const sharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
static const char *const flatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

void noteName(int midi, int flats, char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    const int note = midi < 0 ? 0 : midi > 127 ? 127 : midi;
    /* The octave is -1 to 9: one or two bytes. */
    snprintf(name, TUNEPITCH_TUNER_NAME_SIZE, "%s%d", (flats ? flatNames : sharpNames)[note % 12],
             (signed char)(note / 12 - 1));
}

void listInstruments(int flats) {
    for (size_t i = 0; i < tunepitchTuningPresetCount(); ++i) {
        const TunepitchTuningPreset *p = tunepitchTuningPreset(i);
        emit("%-12s %-16s", p->instrument, p->tuning);
        for (int s = 0; s < p->strings.count; ++s) {
            char name[TUNEPITCH_TUNER_NAME_SIZE];
            noteName(p->strings.notes[s], flats, name);
            emit(" %s", name);
        }
        emit("\n");
    }
}

void outputDisplay(Output *o, const TunepitchDisplay *d) {
    const int starts = tunepitchNoteListStarts(&o->list, d);
    TunepitchListedNote ended;
    if (tunepitchNoteListShow(&o->list, d, &ended)) listNote(o, &ended);
    if (d->sounding) {
        if (starts) o->noteInTune = 0;
        o->latest = *d;
        o->noteInTune |= d->inTune;
    }

    char line[sizeof o->last];
    if (o->mode == TRACE) {
        if (d->sounding) {
            char target[64];
            targetText(d, d->inTune, 3, target, sizeof target);
            snprintf(line, sizeof line, "%s %.3f %+.2f %s", d->name, d->frequency, zeroWithoutSign(d->cents, 0.01),
                     target);
        } else {
            snprintf(line, sizeof line, "-");
        }
        if (starts || strcmp(line, o->last) != 0) {
            if (o->json) {
                const Row row = {
                    d->time, d->sounding ? d->name : NULL, d->midiNote, d->frequency, d->cents, d, d->inTune, d->level};
                jsonRow(&row);
            } else
                emit("%.3f %s\n", d->time, line);
            if (o->live) flushOut();
            memcpy(o->last, line, sizeof line);
        }
    } else if (o->mode == METER) {
        outputMeterLine(d, line, sizeof line);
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
