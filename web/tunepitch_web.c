/* SPDX-License-Identifier: MIT */
/*
 * What the WebAssembly module adds to the library's fifteen functions: a
 * place for JavaScript to put a text argument, and the tuner engine, so
 * that the browser tuner shows what tunepitch-tune shows.  Any number of
 * tuners share the module; JavaScript holds each by its address.  This is
 * the default module's tuner, naming single notes; the instruments
 * module adds tunepitch_web_instruments.c, and compiles this file with
 * TUNEPITCH_WEB_STRUM so that a tuner feeds its strum reader too (the
 * default module links none of strum mode).
 */
#include <stddef.h>
#include <stdlib.h>

#include <emscripten/emscripten.h>

#include "tunepitch.h"
#include "tunepitch_tuner.h"
#include "web_tuner.h"

/* Text arguments are copied here, NUL-terminated; the library reads at
 * most four bytes of a text, so a longer one is cut without changing any
 * result. */
static char textArgument[256];

EMSCRIPTEN_KEEPALIVE char *tunepitchWebText(void) { return textArgument; }
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTextCapacity(void) { return sizeof textArgument; }

/* A tuner for the sample rate, or NULL if the rate is out of range. */
EMSCRIPTEN_KEEPALIVE WebTuner *tunepitchWebTunerCreate(double sampleRate) {
    static const TunepitchNaming naming = {convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    TunepitchTuner *tuner = tunepitchTunerCreate(sampleRate, &naming);
    if (tuner == NULL) return NULL;
    const size_t hop = tunepitchTunerHop(tuner);
    WebTuner *w = malloc(sizeof *w + hop * sizeof w->input[0]);
    if (w == NULL) {
        tunepitchTunerDestroy(tuner);
        return NULL;
    }
    *w = (WebTuner){.tuner = tuner, .rate = sampleRate, .a4 = 440.0, .hop = hop};
    return w;
}
EMSCRIPTEN_KEEPALIVE void tunepitchWebTunerDestroy(WebTuner *w) {
#ifdef TUNEPITCH_WEB_STRUM
    tunepitchStrumDestroy(w->strum);
#endif
    tunepitchTunerDestroy(w->tuner);
    free(w);
}
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTunerHop(const WebTuner *w) { return w->hop; }
EMSCRIPTEN_KEEPALIVE float *tunepitchWebTunerInput(WebTuner *w) { return w->input; }

/* Feeds the first `count` samples (at most a hop) of the tuner's input;
 * returns the tuner's analyses (strum mode shares its hop, so it analyses
 * at the same samples). */
EMSCRIPTEN_KEEPALIVE unsigned tunepitchWebTunerProcess(WebTuner *w, size_t count) {
    if (count > w->hop) return 0;
#ifdef TUNEPITCH_WEB_STRUM
    if (w->strum != NULL) tunepitchStrumProcess(w->strum, w->input, count);
#endif
    return tunepitchTunerProcess(w->tuner, w->input, count);
}
EMSCRIPTEN_KEEPALIVE void tunepitchWebTunerReset(WebTuner *w) {
#ifdef TUNEPITCH_WEB_STRUM
    if (w->strum != NULL) tunepitchStrumReset(w->strum);
#endif
    tunepitchTunerReset(w->tuner);
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerReference(WebTuner *w, double a4) {
    if (!tunepitchTunerSetReference(w->tuner, a4)) return 0;
#ifdef TUNEPITCH_WEB_STRUM
    if (w->strum != NULL) tunepitchStrumSetReference(w->strum, a4);
#endif
    w->a4 = a4;
    return 1;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerTranspose(WebTuner *w, int semitones) {
    return tunepitchTunerSetTranspose(w->tuner, semitones);
}
EMSCRIPTEN_KEEPALIVE void tunepitchWebTunerFlats(WebTuner *w, int flats) { tunepitchTunerSetFlats(w->tuner, flats); }

EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerInTune(WebTuner *w, double cents) {
    return tunepitchTunerSetInTune(w->tuner, cents);
}

/* The display, field by field, so that JavaScript reads numbers without
 * restating the struct's layout. */
EMSCRIPTEN_KEEPALIVE int tunepitchWebSounding(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->sounding; }
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebName(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->name; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebMidiNote(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->midiNote; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebFrequency(const WebTuner *w) {
    return tunepitchTunerDisplay(w->tuner)->frequency;
}
EMSCRIPTEN_KEEPALIVE double tunepitchWebCents(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->cents; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebLevel(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->level; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebTime(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->time; }
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebTarget(const WebTuner *w) {
    return tunepitchTunerDisplay(w->tuner)->target;
}
EMSCRIPTEN_KEEPALIVE double tunepitchWebTargetHz(const WebTuner *w) {
    return tunepitchTunerDisplay(w->tuner)->targetHz;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebString(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->string; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebDegree(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->degree; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebInTune(const WebTuner *w) { return tunepitchTunerDisplay(w->tuner)->inTune; }
