/* SPDX-License-Identifier: MIT */
/* The plugin's URI and port indices, as tunepitch-tuner.ttl numbers them,
 * shared by the plugin and its window; each version's new ports come
 * after the older ones, which keep their numbers. */
#ifndef TUNEPITCH_TUNER_PORTS_H
#define TUNEPITCH_TUNER_PORTS_H

#define TUNEPITCH_TUNER_URI "urn:tunepitch:tuner"
#define TUNEPITCH_TUNER_UI_URI "urn:tunepitch:tuner#ui"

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
    PORT_COUNT
};

#endif /* TUNEPITCH_TUNER_PORTS_H */
