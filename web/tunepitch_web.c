/* SPDX-License-Identifier: MIT */
/*
 * What the WebAssembly module adds to the library's fifteen functions: a
 * place for JavaScript to put a text argument, and the tuner engine, so
 * that the browser tuner shows what tunepitch-tune shows.
 */
#include <stddef.h>

#include <emscripten/emscripten.h>

#include "tunepitch.h"
#include "tunepitch_tuner.h"

/* Text arguments are copied here, NUL-terminated; the library reads at
 * most four bytes of a text, so a longer one is cut without changing any
 * result. */
static char textArgument[256];

EMSCRIPTEN_KEEPALIVE char *tunepitchWebText(void) { return textArgument; }
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTextCapacity(void) { return sizeof textArgument; }

static TunepitchTuner *tuner;
static float input[4096];

/* A tuner for the sample rate, replacing any before; returns its hop, or 0
 * if the rate is out of range. */
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTunerStart(double sampleRate) {
    static const TunepitchNaming naming = {convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    tunepitchTunerDestroy(tuner);
    tuner = tunepitchTunerCreate(sampleRate, &naming);
    return tuner != NULL ? tunepitchTunerHop(tuner) : 0;
}

EMSCRIPTEN_KEEPALIVE float *tunepitchWebTunerInput(void) { return input; }
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTunerInputCapacity(void) { return sizeof input / sizeof input[0]; }

/* Feeds the first `count` samples written at tunepitchWebTunerInput(). */
EMSCRIPTEN_KEEPALIVE unsigned tunepitchWebTunerProcess(size_t count) {
    if (tuner == NULL || count > sizeof input / sizeof input[0]) return 0;
    return tunepitchTunerProcess(tuner, input, count);
}

EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerReference(double a4) {
    return tuner != NULL && tunepitchTunerSetReference(tuner, a4);
}

/* The display, field by field. */
static const TunepitchDisplay *shown(void) {
    static const TunepitchDisplay none = {0, "", -1, 0.0, 0.0, -120.0, 0.0, 0};
    return tuner != NULL ? tunepitchTunerDisplay(tuner) : &none;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebSounding(void) { return shown()->sounding; }
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebName(void) { return shown()->name; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebMidiNote(void) { return shown()->midiNote; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebFrequency(void) { return shown()->frequency; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebCents(void) { return shown()->cents; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebLevel(void) { return shown()->level; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebTime(void) { return shown()->time; }
