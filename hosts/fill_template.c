/* SPDX-License-Identifier: MIT */
#include "fill_template.h"

#include <string.h>

/* Copies a template line by line, swapping placeholders for a callback's text and counting each
   swap. The counts are checked only once the output is closed, so a bad template leaves a finished
   file that must then be removed. */
enum { MOST_PLACEHOLDERS = 32 };

int fillTemplate(int argc, char **argv, const char *const *placeholders, int count, void (*expand)(FILE *, int)) {
    /* The upper limit keeps every placeholder index inside `placed`. */
    if (argc != 3 || count < 1 || count > MOST_PLACEHOLDERS) {
        fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argc > 0 ? argv[0] : "writer");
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
    int placed[MOST_PLACEHOLDERS] = {0};
    /* A longer line arrives in pieces of at most 1023 bytes, and a placeholder split between two
       is not found. */
    while (fgets(line, sizeof line, in) != NULL) {
        const char *rest = line;
        for (;;) {
            /* The earliest placeholder left on the line. */
            const char *at = NULL;
            int which = -1;
            for (int i = 0; i < count; ++i) {
                const char *found = strstr(rest, placeholders[i]);
                /* On a tie the placeholder listed first wins, even if a longer one also matches
                   there. */
                if (found != NULL && (at == NULL || found < at)) {
                    at = found;
                    which = i;
                }
            }
            if (at == NULL) break;
            fwrite(rest, 1, (size_t)(at - rest), out);
            expand(out, which);
            ++placed[which];
            /* The search resumes in the template, so expanded text is never scanned for
               placeholders. */
            rest = at + strlen(placeholders[which]);
        }
        fputs(rest, out);
    }
    fclose(in);
    /* Closing flushes buffered output, so a write that fails only then still counts. */
    int ok = fclose(out) == 0;
    for (int i = 0; i < count; ++i) {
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
