/* SPDX-License-Identifier: MIT */
/*
 * Writes the plugin's description from its template, with the scale
 * points named where the names come from at run time, so that a host's
 * list and the tuner agree: the note port's by the library that names
 * the notes, the instrument port's from the engine's one table of
 * instruments and tunings, the temperament port's from its temperaments,
 * the key port's by the library again, and the target note's as the note
 * port's; the strum outputs, a pair for each string the engine's tunings
 * may have, and the indices of the ports after them.  Each placeholder stands
 * alone on its line, or (the maxima) within one:
 *
 *   write_description TEMPLATE OUTPUT
 */
#include <stdio.h>
#include <string.h>

#include "fill_template.h"
#include "tunepitch.h"
#include "tunepitch_tuner_ports.h"
#include "tuning.h"

#ifndef TUNEPITCH_PLUGIN_STRUM_CENTS
#  error "the plugin's ranges come from plugin/CMakeLists.txt"
#endif

/* The placeholders, each of which the template must hold once. */
enum {
    NOTES,
    INSTRUMENTS,
    INSTRUMENT_MAXIMUM,
    TEMPERAMENTS,
    TEMPERAMENT_MAXIMUM,
    KEYS,
    STRUM_TUNINGS,
    STRUM_TUNING_MAXIMUM,
    STRING_PORTS,
    CAPO_INDEX,
    TARGET_NOTE_INDEX,
    TARGET_NOTES,
    PLACEHOLDERS
};
static const char *const placeholders[PLACEHOLDERS] = {"%NOTE_SCALE_POINTS%",
                                                       "%INSTRUMENT_SCALE_POINTS%",
                                                       "%INSTRUMENT_MAXIMUM%",
                                                       "%TEMPERAMENT_SCALE_POINTS%",
                                                       "%TEMPERAMENT_MAXIMUM%",
                                                       "%KEY_SCALE_POINTS%",
                                                       "%STRUM_TUNING_SCALE_POINTS%",
                                                       "%STRUM_TUNING_MAXIMUM%",
                                                       "%STRING_PORTS%",
                                                       "%CAPO_INDEX%",
                                                       "%TARGET_NOTE_INDEX%",
                                                       "%TARGET_NOTE_SCALE_POINTS%"};

static void point(FILE *out, int first, const char *label, int value) {
    fprintf(out,
            first ? "        lv2:scalePoint [ rdfs:label \"%s\" ; rdf:value %d ]"
                  : " ,\n            [ rdfs:label \"%s\" ; rdf:value %d ]",
            label, value);
}

/* What stands for placeholder `which`. */
static void expand(FILE *out, int which) {
    char label[96];
    switch (which) {
        case NOTES:
        case TARGET_NOTES:
            /* The MIDI notes the port can carry, and no note. */
            point(out, 1, "none", -1);
            for (int note = 0; note <= 127; ++note) point(out, 0, convertMidiNoteToPitchString(note), note);
            break;
        case INSTRUMENTS:
        case STRUM_TUNINGS:
            /* 0 for none, then the table's entries in its order. */
            point(out, 1, which == INSTRUMENTS ? "none (any note)" : "strum mode off", 0);
            for (size_t i = 0; i < tunepitchTuningPresetCount(); ++i) {
                const TunepitchTuningPreset *preset = tunepitchTuningPreset(i);
                snprintf(label, sizeof label, "%s, %s", preset->instrument, preset->tuning);
                point(out, 0, label, (int)i + 1);
            }
            break;
        case INSTRUMENT_MAXIMUM:
        case STRUM_TUNING_MAXIMUM:
            fprintf(out, "%zu", tunepitchTuningPresetCount());
            break;
        case TEMPERAMENTS:
            for (int kind = 0; kind < TUNEPITCH_TEMPERAMENT_COUNT; ++kind)
                point(out, kind == 0, tunepitchTemperamentName(kind), kind);
            break;
        case TEMPERAMENT_MAXIMUM:
            fprintf(out, "%d", TUNEPITCH_TEMPERAMENT_COUNT - 1);
            break;
        case KEYS:
            /* The library's name of each pitch class above middle C, less
             * its octave. */
            for (int key = 0; key < 12; ++key) {
                snprintf(label, sizeof label, "%s", convertMidiNoteToPitchString(60 + key));
                label[strcspn(label, "4")] = '\0';
                point(out, key == 0, label, key);
            }
            break;
        case STRING_PORTS:
            /* Each string's cents and whether it is heard, by the players'
             * numbers: strings a tuning lacks are never heard. */
            for (int n = 1; n <= TUNEPITCH_TUNING_MAX_STRINGS; ++n) {
                fprintf(out,
                        "    ] , [\n"
                        "        a lv2:ControlPort, lv2:OutputPort ;\n"
                        "        lv2:index %d ;\n"
                        "        lv2:symbol \"cents_%d\" ;\n"
                        "        lv2:name \"String %d cents\" ;\n"
                        "        rdfs:comment \"In strum mode, string %d's fundamental against its target; 0 while "
                        "it is not heard (heard_%d says which).\" ;\n"
                        "        lv2:minimum %.1f ;\n"
                        "        lv2:maximum %.1f ;\n"
                        "        units:unit units:cent\n"
                        "    ] , [\n"
                        "        a lv2:ControlPort, lv2:OutputPort ;\n"
                        "        lv2:index %d ;\n"
                        "        lv2:symbol \"heard_%d\" ;\n"
                        "        lv2:name \"String %d heard\" ;\n"
                        "        rdfs:comment \"1 while strum mode hears string %d, 0 when it is not heard (or the "
                        "tuning has no such string, or strum mode is off).\" ;\n"
                        "        lv2:portProperty lv2:toggled ;\n"
                        "        lv2:minimum 0 ;\n"
                        "        lv2:maximum 1%s",
                        STRING_CENTS(n), n, n, n, n, -TUNEPITCH_PLUGIN_STRUM_CENTS, TUNEPITCH_PLUGIN_STRUM_CENTS,
                        STRING_HEARD(n), n, n, n, n < TUNEPITCH_TUNING_MAX_STRINGS ? "\n" : "");
            }
            break;
        case CAPO_INDEX:
            fprintf(out, "%d", PORT_CAPO);
            break;
        case TARGET_NOTE_INDEX:
            fprintf(out, "%d", PORT_TARGET_NOTE);
            break;
        default:
            break;
    }
}

int main(int argc, char **argv) { return fillTemplate(argc, argv, placeholders, PLACEHOLDERS, expand); }
