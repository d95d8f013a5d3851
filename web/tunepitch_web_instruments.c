/* SPDX-License-Identifier: MIT */
/*
 * The instruments module's additions to tunepitch_web.c: string mode,
 * strum mode, a chosen target, temperaments and Scala files, and the table
 * of instruments.  Only the instruments entry loads them, so the default
 * module, which never calls these setters, links none of the engine's
 * target search or tables.
 */
#include <stddef.h>
#include <string.h>

#include <emscripten/emscripten.h>

#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"
#include "web_tuner.h"

/* The tuner's text arguments (instrument, tuning and temperament names, a
 * Scala file and its mapping), copied here by JavaScript one after
 * another; memory the module reserves without shipping a byte of it. */
static char tunerText[1 << 16];

EMSCRIPTEN_KEEPALIVE char *tunepitchWebTunerText(void) { return tunerText; }
EMSCRIPTEN_KEEPALIVE size_t tunepitchWebTunerTextCapacity(void) { return sizeof tunerText; }

/* A strum reader over the tuner's strings (a guitar's standard tuning
 * outside string mode) at its reference and in the mode of the one it
 * replaces, which goes with what it heard.  It allocates, so it is made
 * here, as JavaScript's settings arrive, never in an audio callback.  0,
 * strum mode off, when memory runs out. */
static int strumAgain(WebTuner *w) {
    const TunepitchTuning *strings = w->tuning.count > 0 ? &w->tuning : &tunepitchTuningFind("guitar", NULL)->strings;
    TunepitchStrum *strum = tunepitchStrumCreate(w->rate, strings);
    tunepitchStrumDestroy(w->strum);
    w->strum = strum;
    if (strum == NULL) return 0;
    tunepitchStrumSetReference(strum, w->a4);
    tunepitchStrumSetMode(strum, w->strumMode);
    return 1;
}

/* String mode for `instrument`'s tuning named `tuning` (its first when
 * ""), or for `tuning` written as notes when `instrument` is "", raised by
 * a capo at `capo`; both "" leave string mode.  0, keeping the current
 * one, for an unknown name, bad notes or a capo out of range. */
EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerTuning(WebTuner *w, const char *instrument, const char *tuning, int capo) {
    TunepitchTuning strings = {0};
    if (instrument[0] != '\0') {
        const TunepitchTuningPreset *preset = tunepitchTuningFind(instrument, tuning[0] != '\0' ? tuning : NULL);
        if (preset == NULL) return 0;
        strings = preset->strings;
    } else if (tuning[0] != '\0' && !tunepitchTuningParse(tuning, &strings, NULL)) {
        return 0;
    }
    if (!tunepitchTuningCapo(&strings, capo) || !tunepitchTunerSetTuning(w->tuner, &strings)) return 0;
    w->tuning = strings;
    return w->strum == NULL || strumAgain(w);
}
/* Strum mode, named as the plugin's port names it: "auto" (every string
 * after a strum, one note after a string alone), "one" or "all" forced,
 * or "" for off.  Its strings follow string mode's (tunepitchWebTunerTuning
 * makes its reader again).  0, keeping the current mode, for another name
 * or when memory runs out. */
EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerStrum(WebTuner *w, const char *mode) {
    static const char *const names[] = {
        [TUNEPITCH_STRUM_AUTO] = "auto", [TUNEPITCH_STRUM_ONE] = "one", [TUNEPITCH_STRUM_ALL] = "all"};
    if (mode[0] == '\0') {
        tunepitchStrumDestroy(w->strum);
        w->strum = NULL;
        return 1;
    }
    for (int k = 0; k < (int)(sizeof names / sizeof *names); ++k) {
        if (strcmp(mode, names[k]) != 0) continue;
        w->strumMode = k;
        return w->strum != NULL ? tunepitchStrumSetMode(w->strum, k) : strumAgain(w);
    }
    return 0;
}

/* Strum mode's display, field by field; a string `i` from 0, thickest
 * first.  All 0 while strum mode is off or for a string it has not. */
static const TunepitchStrumString *strumString(const WebTuner *w, int i) {
    static const TunepitchStrumString none = {0};
    if (w->strum == NULL) return &none;
    const TunepitchStrumDisplay *d = tunepitchStrumDisplay(w->strum);
    return i >= 0 && i < d->count ? &d->strings[i] : &none;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebStrumCount(const WebTuner *w) {
    return w->strum != NULL ? tunepitchStrumDisplay(w->strum)->count : 0;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebStrumShowAll(const WebTuner *w) {
    return w->strum != NULL && tunepitchStrumDisplay(w->strum)->showAll;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebStrumStrummed(const WebTuner *w) {
    return w->strum != NULL && tunepitchStrumDisplay(w->strum)->strummed;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebStrumString(const WebTuner *w, int i) { return strumString(w, i)->string; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebStrumNote(const WebTuner *w, int i) { return strumString(w, i)->note; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebStrumTargetHz(const WebTuner *w, int i) { return strumString(w, i)->targetHz; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebStrumSounding(const WebTuner *w, int i) { return strumString(w, i)->sounding; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebStrumHz(const WebTuner *w, int i) { return strumString(w, i)->hz; }
EMSCRIPTEN_KEEPALIVE double tunepitchWebStrumCents(const WebTuner *w, int i) { return strumString(w, i)->cents; }

EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerTarget(WebTuner *w, double hz) {
    return tunepitchTunerSetTarget(w->tuner, hz);
}
/* The temperament named `name` in the key `key` ("" for C); 0, keeping
 * the current one, for an unknown name or key. */
EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerTemperament(WebTuner *w, const char *name, const char *key) {
    TunepitchTemperament t;
    const int pc = key[0] != '\0' ? tunepitchKeyParse(key) : 0;
    if (pc < 0 || !tunepitchTemperamentMake(tunepitchTemperamentFind(name), pc, &t)) return 0;
    if (!tunepitchTunerSetTemperament(w->tuner, &t)) return 0;
    w->temperament = t;
    return 1;
}

/* Where the latest Scala file or mapping that did not parse is wrong. */
static TunepitchScalaError scalaError;
static int scalaErrorInMapping;

/* A Scala scale of `sclLength` bytes at `scl`, with the mapping of
 * `kbmLength` bytes at `kbm` when that is not 0; `scl` NULL leaves the
 * scale.  Parsed here, where JavaScript calls it (not in an audio
 * callback).  0, keeping the current one, for a file that does not parse
 * (tunepitchWebScalaError says where). */
EMSCRIPTEN_KEEPALIVE int tunepitchWebTunerScale(WebTuner *w, const char *scl, size_t sclLength, const char *kbm,
                                                size_t kbmLength) {
    static TunepitchScala scale;
    static TunepitchKbm mapping;
    if (scl == NULL) {
        tunepitchTunerSetScale(w->tuner, NULL, NULL);
        w->scale.count = 0;
        return 1;
    }
    scalaErrorInMapping = 0;
    if (!tunepitchScalaParse(scl, sclLength, &scale, &scalaError)) return 0;
    scalaErrorInMapping = 1;
    if (kbmLength > 0 && !tunepitchKbmParse(kbm, kbmLength, &scale, &mapping, &scalaError)) return 0;
    if (!tunepitchTunerSetScale(w->tuner, &scale, kbmLength > 0 ? &mapping : NULL)) return 0;
    w->scale = scale;
    w->kbm = mapping;
    w->mapped = kbmLength > 0;
    return 1;
}
EMSCRIPTEN_KEEPALIVE int tunepitchWebScalaErrorLine(void) { return scalaError.line; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebScalaErrorInMapping(void) { return scalaErrorInMapping; }
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebScalaErrorText(void) {
    return tunepitchScalaProblemText(scalaError.problem);
}

/* The sounding Hz of MIDI note `midi` as this tuner tunes it: the scale's
 * degree nearest its equal-tempered pitch, else the temperament's. */
EMSCRIPTEN_KEEPALIVE double tunepitchWebTunerNoteHz(const WebTuner *w, int midi) {
    const double hz = tunepitchTemperamentHz(&w->temperament, w->a4, midi);
    TunepitchScaleReading r;
    if (w->scale.count > 0 && hz > 0.0 && tunepitchScaleNearest(&w->scale, w->mapped ? &w->kbm : NULL, w->a4, hz, &r))
        return r.targetHz;
    return hz;
}

/* The table of instruments and tunings, and the temperaments' names, entry
 * by entry (NULL, 0 in JavaScript, past the last). */
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebPresetInstrument(size_t i) {
    const TunepitchTuningPreset *p = tunepitchTuningPreset(i);
    return p != NULL ? p->instrument : NULL;
}
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebPresetTuning(size_t i) { return tunepitchTuningPreset(i)->tuning; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebPresetStrings(size_t i) { return tunepitchTuningPreset(i)->strings.count; }
EMSCRIPTEN_KEEPALIVE int tunepitchWebPresetNote(size_t i, int string) {
    return tunepitchTuningPreset(i)->strings.notes[string];
}
EMSCRIPTEN_KEEPALIVE const char *tunepitchWebTemperamentName(int kind) { return tunepitchTemperamentName(kind); }
