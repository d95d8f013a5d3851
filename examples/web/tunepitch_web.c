/* SPDX-License-Identifier: MIT */
/*
 * What the WebAssembly module adds to the library's fifteen functions: a
 * place for JavaScript to put a text argument, and the example tuners'
 * pitch detector, so that the browser tuner runs the same detector as
 * tunepitch-tune.
 */
#include <stddef.h>
#include <stdlib.h>

#include <emscripten/emscripten.h>

#include "tuner/pitch_detector.h"

/* Text arguments are copied here, NUL-terminated; the library reads at
 * most four bytes of a text, so a longer one is cut without changing any
 * result. */
static char textArgument[256];

EMSCRIPTEN_KEEPALIVE char *tunepitchWebText(void) { return textArgument; }
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTextCapacity(void) { return sizeof textArgument; }

static PitchDetector *detector;
static float *samples;

/* A detector for the sample rate; returns how many samples an analysis
 * reads (0 if the rate is out of range), to be written at
 * tunepitchWebSamples(). */
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebDetectorStart(double sampleRate) {
    pitchDetectorDestroy(detector);
    free(samples);
    samples = NULL;
    detector = pitchDetectorCreate(sampleRate);
    if (detector == NULL) return 0;
    samples = calloc(pitchDetectorWindow(detector), sizeof *samples);
    return samples != NULL ? pitchDetectorWindow(detector) : 0;
}

EMSCRIPTEN_KEEPALIVE size_t tunepitchWebDetectorHop(void) { return detector != NULL ? pitchDetectorHop(detector) : 0; }

EMSCRIPTEN_KEEPALIVE float *tunepitchWebSamples(void) { return samples; }

/* The frequency of the samples written, or 0.0 for none. */
EMSCRIPTEN_KEEPALIVE double tunepitchWebDetect(void) {
    return detector != NULL && samples != NULL ? pitchDetectorAnalyse(detector, samples) : 0.0;
}
