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

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: write_manual TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    FILE *in = fopen(argv[1], "r");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    FILE *out = fopen(argv[2], "w");
    if (out == NULL) {
        perror(argv[2]);
        fclose(in);
        return 1;
    }
    char line[1024];
    int placed[PLACEHOLDERS] = {0};
    while (fgets(line, sizeof line, in) != NULL) {
        const char *rest = line;
        for (;;) {
            const char *at = NULL;
            int which = -1;
            for (int i = 0; i < PLACEHOLDERS; ++i) {
                const char *found = strstr(rest, placeholders[i]);
                if (found != NULL && (at == NULL || found < at)) {
                    at = found;
                    which = i;
                }
            }
            if (at == NULL) break;
            fwrite(rest, 1, (size_t)(at - rest), out);
            expand(out, which);
            ++placed[which];
            rest = at + strlen(placeholders[which]);
        }
        fputs(rest, out);
    }
    fclose(in);
    int ok = fclose(out) == 0;
    for (int i = 0; i < PLACEHOLDERS; ++i) {
        if (placed[i] != 1) {
            fprintf(stderr, "%s: the template holds %s %d times, not once\n", argv[1], placeholders[i], placed[i]);
            ok = 0;
        }
    }
    if (!ok) {
        fprintf(stderr, "%s: not written\n", argv[2]);
        remove(argv[2]);
        return 1;
    }
    return 0;
}
