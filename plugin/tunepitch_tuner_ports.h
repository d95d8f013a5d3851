/* SPDX-License-Identifier: MIT */
/* The plugin's URI and port indices, as tunepitch-tuner.ttl numbers them,
 * shared by the plugin and its window; each version's new ports come
 * after the older ones, which keep their numbers. */
#ifndef TUNEPITCH_TUNER_PORTS_H
#define TUNEPITCH_TUNER_PORTS_H

#define TUNEPITCH_TUNER_URI "urn:tunepitch:tuner"
#define TUNEPITCH_TUNER_UI_URI "urn:tunepitch:tuner#ui"

#include "tuning.h"

enum {
    PORT_IN,
    PORT_OUT,
    PORT_A4,
    PORT_MUTE,
    PORT_FREQUENCY,
    PORT_NOTE,
    PORT_CENTS,
    PORT_LEVEL,
    PORT_TRANSPOSE,
    PORT_FLATS,
    PORT_INSTRUMENT,
    PORT_TEMPERAMENT,
    PORT_KEY,
    PORT_IN_TUNE_CENTS,
    PORT_STRING,
    PORT_TARGET,
    PORT_IN_TUNE,
    PORT_STRUM,
    PORT_SHOW_ALL,
    PORT_STRUM_TUNING,
    /* Then a pair a string, as players count them from 1: its cents, then
     * whether it is heard (STRING_CENTS(n), STRING_HEARD(n)). */
    PORT_STRINGS,
    /* Version 8's: a capo on the instrument's strings, and a chosen target
     * as a written MIDI note (-1 for none). */
    PORT_CAPO = PORT_STRINGS + 2 * TUNEPITCH_TUNING_MAX_STRINGS,
    PORT_TARGET_NOTE,
    PORT_COUNT
};
#define STRING_CENTS(n) (PORT_STRINGS + 2 * ((n)-1))
#define STRING_HEARD(n) (STRING_CENTS(n) + 1)

/* The strum port's choices, each the strum engine's mode plus one: 0
 * leaves strum mode off. */
enum { STRUM_OFF, STRUM_CHOICE_AUTO, STRUM_CHOICE_ONE, STRUM_CHOICE_ALL, STRUM_CHOICES };

#endif /* TUNEPITCH_TUNER_PORTS_H */
