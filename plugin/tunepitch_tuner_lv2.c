/* SPDX-License-Identifier: MIT */
/*
 * The tuner as an LV2 plugin: audio in, the same audio out (or silence
 * while muted, as a tuner pedal mutes while tuning), and the tuner
 * engine's display on control outputs.  The library and the engine are
 * linked in; run() does no allocation, locking, system call or I/O.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <lv2/core/lv2.h>

#include "tunepitch.h"
#include "tunepitch_tuner.h"

#define TUNEPITCH_TUNER_URI "urn:tunepitch:tuner"

/* The port indices, as tunepitch-tuner.ttl numbers them. */
enum { PORT_IN, PORT_OUT, PORT_A4, PORT_MUTE, PORT_FREQUENCY, PORT_NOTE, PORT_CENTS, PORT_LEVEL, PORT_COUNT };

typedef struct {
    TunepitchTuner *tuner;
    const float *in;
    float *out;
    const float *a4, *mute;
    float *frequency, *note, *cents, *level;
    float reference;
} Plugin;

static LV2_Handle instantiate(const LV2_Descriptor *descriptor, double rate, const char *bundle,
                              const LV2_Feature *const *features) {
    (void)descriptor;
    (void)bundle;
    (void)features;
    static const TunepitchNaming naming = {convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    if (!(rate >= 22050.0 && rate <= 192000.0)) return NULL;
    Plugin *p = calloc(1, sizeof *p);
    if (p == NULL) return NULL;
    p->tuner = tunepitchTunerCreate(rate, &naming);
    if (p->tuner == NULL) {
        free(p);
        return NULL;
    }
    p->reference = 440.0f;
    return p;
}

static void connectPort(LV2_Handle instance, uint32_t port, void *data) {
    Plugin *p = instance;
    switch (port) {
        case PORT_IN:
            p->in = data;
            break;
        case PORT_OUT:
            p->out = data;
            break;
        case PORT_A4:
            p->a4 = data;
            break;
        case PORT_MUTE:
            p->mute = data;
            break;
        case PORT_FREQUENCY:
            p->frequency = data;
            break;
        case PORT_NOTE:
            p->note = data;
            break;
        case PORT_CENTS:
            p->cents = data;
            break;
        case PORT_LEVEL:
            p->level = data;
            break;
        default:
            break;
    }
}

static void activate(LV2_Handle instance) {
    Plugin *p = instance;
    tunepitchTunerReset(p->tuner);
}

static void run(LV2_Handle instance, uint32_t frames) {
    Plugin *p = instance;
    if (p->a4 != NULL && *p->a4 != p->reference && tunepitchTunerSetReference(p->tuner, *p->a4)) p->reference = *p->a4;
    if (p->in != NULL && frames > 0) tunepitchTunerProcess(p->tuner, p->in, frames);
    if (p->out != NULL && frames > 0) {
        /* Hosts may run the plugin in place, with out and in the same buffer. */
        const int silent = p->in == NULL || (p->mute != NULL && *p->mute > 0.5f);
        if (silent)
            memset(p->out, 0, frames * sizeof *p->out);
        else if (p->out != p->in)
            memmove(p->out, p->in, frames * sizeof *p->out);
    }
    const TunepitchDisplay *d = tunepitchTunerDisplay(p->tuner);
    if (p->frequency != NULL) *p->frequency = d->sounding ? (float)d->frequency : 0.0f;
    if (p->note != NULL) *p->note = d->sounding ? (float)d->midiNote : -1.0f;
    if (p->cents != NULL) *p->cents = d->sounding ? (float)d->cents : 0.0f;
    if (p->level != NULL) *p->level = (float)d->level;
}

static void cleanup(LV2_Handle instance) {
    Plugin *p = instance;
    tunepitchTunerDestroy(p->tuner);
    free(p);
}

static const void *extensionData(const char *uri) {
    (void)uri;
    return NULL;
}

static const LV2_Descriptor descriptor = {TUNEPITCH_TUNER_URI, instantiate, connectPort, activate, run, NULL, cleanup,
                                          extensionData};

LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : NULL; }
