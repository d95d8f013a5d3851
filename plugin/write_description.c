/* SPDX-License-Identifier: MIT */
/*
 * Writes the plugin's description from its template, with the note
 * port's scale points named by the library that names the notes at run
 * time, so that a host's list and the tuner's display agree:
 *
 *   write_description TEMPLATE OUTPUT
 */
#include <stdio.h>
#include <string.h>

#include "tunepitch.h"

#define PLACEHOLDER "%NOTE_SCALE_POINTS%"

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: write_description TEMPLATE OUTPUT\n", stderr);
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
    int placed = 0;
    while (fgets(line, sizeof line, in) != NULL) {
        if (strstr(line, PLACEHOLDER) == NULL) {
            fputs(line, out);
            continue;
        }
        /* The MIDI notes the port can carry, and no note. */
        fputs("        lv2:scalePoint [ rdfs:label \"none\" ; rdf:value -1 ]", out);
        for (int note = 0; note <= 127; ++note)
            fprintf(out, " ,\n            [ rdfs:label \"%s\" ; rdf:value %d ]", convertMidiNoteToPitchString(note),
                    note);
        fputc('\n', out);
        placed = 1;
    }
    fclose(in);
    if (fclose(out) != 0 || !placed) {
        fprintf(stderr, "%s: %s\n", argv[2], placed ? "not written" : "the template has no " PLACEHOLDER);
        remove(argv[2]);
        return 1;
    }
    return 0;
}
