/* SPDX-License-Identifier: MIT */
/*
 * Writes the man page from its template with the names that the program
 * takes from the engine's tables, so that the page cannot list other
 * ones: every instrument with its tunings (engine/tuning.c's one table,
 * in its order, an instrument's tunings adjacent and its usual one first)
 * and every temperament.  Each placeholder stands once in the template,
 * anywhere in a line:
 *
 *   write_manual TEMPLATE OUTPUT
 */
#include <stdio.h>
#include <string.h>

#include "fill_template.h"
#include "tuning.h"

enum { INSTRUMENTS, TEMPERAMENTS, PLACEHOLDERS };
static const char *const placeholders[PLACEHOLDERS] = {"%INSTRUMENTS%", "%TEMPERAMENTS%"};

/* A name as roff sets it, after `before` in the same word: never broken
 * across lines (\% where the word starts), its hyphens the ASCII ones that
 * the user types (\-). */
static void roffName(FILE *out, const char *before, const char *name) {
    fprintf(out, "\\%%%s", before);
    for (; *name != '\0'; ++name) {
        if (*name == '-') fputc('\\', out);
        fputc(*name, out);
    }
}

/* What stands for placeholder `which`: a list in bold, "a, b or c". */
static void expand(FILE *out, int which) {
    if (which == INSTRUMENTS) {
        /* "guitar (standard, drop-d, ...), bass (...) and banjo (open-g)". */
        const size_t count = tunepitchTuningPresetCount();
        size_t instruments = 0, shown = 0;
        for (size_t i = 0; i < count; ++i)
            instruments +=
                i == 0 || strcmp(tunepitchTuningPreset(i)->instrument, tunepitchTuningPreset(i - 1)->instrument) != 0;
        for (size_t i = 0; i < count; ++i) {
            const TunepitchTuningPreset *p = tunepitchTuningPreset(i);
            const int first = i == 0 || strcmp(p->instrument, tunepitchTuningPreset(i - 1)->instrument) != 0;
            const int last = i + 1 == count || strcmp(p->instrument, tunepitchTuningPreset(i + 1)->instrument) != 0;
            if (first) {
                ++shown;
                fputs(shown == 1 ? "" : shown == instruments ? " and\n" : ",\n", out);
                fputs("\\fB", out);
                roffName(out, "", p->instrument);
                fputs("\\fR ", out);
            } else {
                fputs(", ", out);
            }
            roffName(out, first ? "(" : "", p->tuning);
            if (last) fputc(')', out);
        }
    } else {
        for (int kind = 0; kind < TUNEPITCH_TEMPERAMENT_COUNT; ++kind) {
            fputs(kind == 0 ? "" : kind + 1 == TUNEPITCH_TEMPERAMENT_COUNT ? " or " : ", ", out);
            fputs("\\fB", out);
            roffName(out, "", tunepitchTemperamentName(kind));
            fputs("\\fR", out);
        }
    }
}

int main(int argc, char **argv) { return fillTemplate(argc, argv, placeholders, PLACEHOLDERS, expand); }
