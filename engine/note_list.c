/* SPDX-License-Identifier: MIT */
#include "note_list.h"

#include <string.h>

/* Heapsort, ascending: in place and without allocation (glibc's qsort may
 * allocate for a buffer this size).  Equal values keep no order, which
 * changes no median but for the sign of an exact zero. */
static void siftDown(double *v, size_t root, size_t n) {
    for (size_t child; (child = 2 * root + 1) < n; root = child) {
        if (child + 1 < n && v[child + 1] > v[child]) ++child;
        if (!(v[child] > v[root])) return;
        const double t = v[root];
        v[root] = v[child];
        v[child] = t;
    }
}

static void sortDoubles(double *v, size_t n) {
    for (size_t i = n / 2; i-- > 0;) siftDown(v, i, n);
    for (size_t end = n; end-- > 1;) {
        const double t = v[0];
        v[0] = v[end];
        v[end] = t;
        siftDown(v, 0, end);
    }
}

/* The median as the engine takes its own: the mean of the middle two of an
 * even count.  Sorts `v`. */
static double median(double *v, size_t n) {
    sortDoubles(v, n);
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int tunepitchNoteListStarts(const TunepitchNoteList *list, const TunepitchDisplay *d) {
    return d->sounding && (!list->sounding || d->notes != list->notes || strcmp(d->name, list->note.name) != 0);
}

int tunepitchNoteListEnd(TunepitchNoteList *list, TunepitchListedNote *row) {
    if (!list->sounding) return 0;
    list->sounding = 0;
    if (list->heard == 0) return 0;
    *row = list->note;
    row->hz = median(list->hz, list->heard);
    row->cents = median(list->cents, list->heard);
    return 1;
}

int tunepitchNoteListShow(TunepitchNoteList *list, const TunepitchDisplay *d, TunepitchListedNote *row) {
    const int starts = tunepitchNoteListStarts(list, d);
    const int ended = list->sounding && (!d->sounding || starts) && tunepitchNoteListEnd(list, row);
    if (starts) {
        list->sounding = 1;
        list->notes = d->notes;
        memcpy(list->note.name, d->name, sizeof list->note.name);
        list->note.midiNote = d->midiNote;
        list->note.time = d->time;
        list->note.level = d->level;
        list->heard = 0;
    }
    if (d->sounding && list->heard < TUNEPITCH_NOTE_LIST_MAX_ANALYSES) {
        list->hz[list->heard] = d->frequency;
        list->cents[list->heard++] = d->cents;
        if (d->level > list->note.level) list->note.level = d->level;
    }
    return ended;
}
