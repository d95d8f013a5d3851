/* SPDX-License-Identifier: MIT */
/*
 * The tuner as an LV2 plugin: audio in, the same audio out (or silence
 * while muted, as a tuner pedal mutes while tuning), and the tuner
 * engine's display and the input's level on control outputs; with an
 * instrument from the engine's table (and a capo), the cents are against
 * the nearest string, with a chosen target note against it, and with a
 * temperament against its pitches.  In strum mode the
 * strum engine reads every string of the instrument's tuning (a guitar's
 * standard one without an instrument) beside it, onto a pair of outputs a
 * string.  The library and the engine are linked in; run() does no
 * allocation, locking, system call or I/O.
 */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <lv2/core/lv2.h>

#include "tunepitch.h"
#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"
#include "tunepitch_tuner_ports.h"

/* The output ranges of the plugin's own, which plugin/CMakeLists.txt
 * writes here and in the description: a reading above the highest
 * frequency, or of a note outside MIDI, shows as no note; the level is RMS
 * dBFS from digital silence up to full scale. */
#if !defined(TUNEPITCH_PLUGIN_MAX_HZ) || !defined(TUNEPITCH_PLUGIN_MIN_DB) || !defined(TUNEPITCH_PLUGIN_MAX_DB) || \
    !defined(TUNEPITCH_PLUGIN_MAX_AWAY) || !defined(TUNEPITCH_PLUGIN_MIN_IN_TUNE) ||                               \
    !defined(TUNEPITCH_PLUGIN_STRUM_CENTS)
#  error "the plugin's ranges come from plugin/CMakeLists.txt"
#endif
#define SILENCE_DB ((float)TUNEPITCH_PLUGIN_MIN_DB)
#define FULL_SCALE_DB ((float)TUNEPITCH_PLUGIN_MAX_DB)

#define PARTS 8

/* The strum engine takes its tuning at creation, which allocates: so
 * instantiate makes a reader for each entry of the table of tunings (each
 * a few tens of kilobytes), and run() only picks one. */
#define MAX_PRESETS 64

typedef struct {
    TunepitchTuner *tuner;
    TunepitchStrum *strums[MAX_PRESETS];
    size_t presets, fallback; /* readers made; the entry read without an instrument */
    int strumChoice;          /* the strum port's, as last applied; -1 before the first run */
    size_t reading;           /* the reader in use while strum mode is on */
    const float *strum;
    float *showAll, *strumTuning, *strings[2 * TUNEPITCH_TUNING_MAX_STRINGS];
    const float *in;
    float *out;
    const float *a4, *mute, *transpose, *flats, *instrument, *temperament, *key, *inTuneCents, *capo, *targetNote;
    float *frequency, *note, *cents, *level, *string, *target, *inTune;
    float reference, transposition;
    /* The settings as last given to the engine (-1 before the first run:
     * every one is set then). */
    int spelling, preset, kind, tonic, fret;
    float range;
    /* The chosen target: its written note as last read (-1 for none) and
     * the sounding Hz given to the engine (0 for none). */
    int aimed;
    double aimHz;
    /* Every temperament in every key, made at instantiation so that run()
     * only copies one. */
    TunepitchTemperament temperaments[TUNEPITCH_TEMPERAMENT_COUNT][12];
    /* The level, measured here as the input arrives: the engine's is that
     * of the band it analyses, without its mean, so a DC offset would read
     * as digital silence.  The mean square of the latest twentieth of a
     * second, as PARTS sums of squares (in double, which holds the square
     * of any float) renewed in turn, so that the level follows an onset
     * within a part; non-finite samples are left out, as brokenFrames
     * reports them. */
    double parts[PARTS], squares;
    uint32_t part, counted, partLength;
    float levelDb;
    /* Frames for which the level still reads full scale after a NaN or an
     * infinity, which the sums leave out (and the engine counts as
     * silence): a broken signal is not a quiet one.  Twice the level's
     * twentieth of a second. */
    uint32_t brokenFrames, brokenHold;
} Plugin;

/* Instantiation class: allocates everything the instance needs.  NULL
 * for a rate outside the engine's (TUNEPITCH_TUNER_MIN_RATE to
 * TUNEPITCH_TUNER_MAX_RATE), or out of memory. */
static LV2_Handle instantiate(const LV2_Descriptor *descriptor, double rate, const char *bundle,
                              const LV2_Feature *const *features) {
    (void)descriptor;
    (void)bundle;
    (void)features;
    static const TunepitchNaming naming = {convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    /* The engine refuses rates outside its range. */
    Plugin *p = calloc(1, sizeof *p);
    if (p == NULL) return NULL;
    p->tuner = tunepitchTunerCreate(rate, &naming);
    if (p->tuner == NULL) {
        free(p);
        return NULL;
    }
    /* Every entry's reader, or none: a plugin whose strum port fails on
     * one tuning would be a trap. */
    p->presets = tunepitchTuningPresetCount();
    const TunepitchTuningPreset *guitar = tunepitchTuningFind("guitar", NULL);
    if (p->presets > MAX_PRESETS || guitar == NULL) {
        tunepitchTunerDestroy(p->tuner);
        free(p);
        return NULL;
    }
    p->fallback = (size_t)(guitar - tunepitchTuningPreset(0));
    for (size_t i = 0; i < p->presets; ++i) {
        p->strums[i] = tunepitchStrumCreate(rate, &tunepitchTuningPreset(i)->strings);
        if (p->strums[i] == NULL) {
            for (size_t k = 0; k < i; ++k) tunepitchStrumDestroy(p->strums[k]);
            tunepitchTunerDestroy(p->tuner);
            free(p);
            return NULL;
        }
    }
    p->strumChoice = -1;
    p->reference = 440.0f;
    p->spelling = p->preset = p->kind = p->tonic = p->fret = p->aimed = -1;
    p->range = (float)TUNEPITCH_TUNER_IN_TUNE_CENTS;
    for (int kind = 0; kind < TUNEPITCH_TEMPERAMENT_COUNT; ++kind)
        for (int key = 0; key < 12; ++key) tunepitchTemperamentMake(kind, key, &p->temperaments[kind][key]);
    p->partLength = (uint32_t)(rate / (20.0 * PARTS));
    p->levelDb = SILENCE_DB;
    p->brokenHold = (uint32_t)(rate / 10.0);
    return p;
}

/* Audio class: only stores where the host's buffer is; unknown ports are
 * ignored. */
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
        case PORT_TRANSPOSE:
            p->transpose = data;
            break;
        case PORT_FLATS:
            p->flats = data;
            break;
        case PORT_INSTRUMENT:
            p->instrument = data;
            break;
        case PORT_TEMPERAMENT:
            p->temperament = data;
            break;
        case PORT_KEY:
            p->key = data;
            break;
        case PORT_IN_TUNE_CENTS:
            p->inTuneCents = data;
            break;
        case PORT_STRING:
            p->string = data;
            break;
        case PORT_TARGET:
            p->target = data;
            break;
        case PORT_IN_TUNE:
            p->inTune = data;
            break;
        case PORT_STRUM:
            p->strum = data;
            break;
        case PORT_SHOW_ALL:
            p->showAll = data;
            break;
        case PORT_STRUM_TUNING:
            p->strumTuning = data;
            break;
        case PORT_CAPO:
            p->capo = data;
            break;
        case PORT_TARGET_NOTE:
            p->targetNote = data;
            break;
        default:
            if (port >= PORT_STRINGS && port < PORT_CAPO) p->strings[port - PORT_STRINGS] = data;
            break;
    }
}

/* Instantiation class: the engine and the level start again. */
static void activate(LV2_Handle instance) {
    Plugin *p = instance;
    tunepitchTunerReset(p->tuner);
    tunepitchStrumReset(p->strums[p->reading]);
    p->brokenFrames = 0;
    memset(p->parts, 0, sizeof p->parts);
    p->squares = 0.0;
    p->part = p->counted = 0;
    p->levelDb = SILENCE_DB;
}

/* A part just filled: the level of the latest PARTS parts, in dBFS of
 * their RMS, digital silence (and anything under the port's floor) at the
 * floor, full scale and above at 0. */
static void endPart(Plugin *p) {
    p->parts[p->part] = p->squares;
    p->part = (p->part + 1) % PARTS;
    p->squares = 0.0;
    p->counted = 0;
    double sum = 0.0;
    for (int i = 0; i < PARTS; ++i) sum += p->parts[i];
    const double db = sum > 0.0 ? 10.0 * log10(sum / (PARTS * (double)p->partLength)) : SILENCE_DB;
    p->levelDb = db < SILENCE_DB ? SILENCE_DB : db > FULL_SCALE_DB ? FULL_SCALE_DB : (float)db;
}

/* A control value moved into [lo, hi]; NaN keeps `current`. */
static float clampControl(float value, float lo, float hi, float current) {
    if (isnan(value)) return current;
    return value < lo ? lo : value > hi ? hi : value;
}

/* An enumerated control as a whole number from 0 to `top`: rounded and
 * clamped, NaN keeps `current` (0 before any). */
static int choice(const float *port, int top, int current) {
    if (port == NULL) return current < 0 ? 0 : current;
    const float value = clampControl(*port, 0.0f, (float)top, current < 0 ? 0.0f : (float)current);
    return (int)roundf(value);
}

/* The string-mode, temperament and in-tune settings, given to the engine
 * when they change: copies, no allocation or system call. */
static void applySettings(Plugin *p) {
    const int flats = p->flats != NULL && *p->flats > 0.0f;
    if (flats != p->spelling) {
        tunepitchTunerSetFlats(p->tuner, flats);
        p->spelling = flats;
    }
    const int preset = choice(p->instrument, (int)tunepitchTuningPresetCount(), p->preset);
    const int fret = choice(p->capo, TUNEPITCH_TUNING_MAX_CAPO, p->fret);
    if (preset != p->preset || fret != p->fret) {
        /* A copy on the stack, raised by the capo (an entry whose string
         * would leave MIDI stays open). */
        TunepitchTuning strings = {0, {0}};
        if (preset > 0) {
            strings = tunepitchTuningPreset((size_t)preset - 1)->strings;
            if (!tunepitchTuningCapo(&strings, fret)) strings = tunepitchTuningPreset((size_t)preset - 1)->strings;
        }
        tunepitchTunerSetTuning(p->tuner, &strings);
        p->preset = preset;
        p->fret = fret;
    }
    const int kind = choice(p->temperament, TUNEPITCH_TEMPERAMENT_COUNT - 1, p->kind);
    const int tonic = choice(p->key, 11, p->tonic);
    if (kind != p->kind || tonic != p->tonic) {
        tunepitchTunerSetTemperament(p->tuner, kind == TUNEPITCH_EQUAL ? NULL : &p->temperaments[kind][tonic]);
        p->kind = kind;
        p->tonic = tonic;
    }
    /* The chosen target: a written note, moved to its sounding pitch and
     * tuned in the temperament at the reference, worked out each run (a
     * few operations) and given to the engine only when its Hz change; a
     * note that sounds outside MIDI is none. */
    if (p->targetNote != NULL) p->aimed = (int)roundf(clampControl(*p->targetNote, -1.0f, 127.0f, (float)p->aimed));
    const int sounding = p->aimed - (int)p->transposition;
    const double hz = p->aimed >= 0 && sounding >= 0 && sounding <= 127
                          ? tunepitchTemperamentHz(kind == TUNEPITCH_EQUAL ? NULL : &p->temperaments[kind][tonic],
                                                   p->reference, sounding)
                          : 0.0;
    if (hz != p->aimHz && tunepitchTunerSetTarget(p->tuner, hz)) p->aimHz = hz;
    /* Strum mode over the instrument's tuning, the reader chosen afresh
     * (and forgetting what it heard before) when either changes. */
    const int strum = choice(p->strum, STRUM_CHOICES - 1, p->strumChoice);
    const size_t reading = preset > 0 ? (size_t)preset - 1 : p->fallback;
    if (strum != STRUM_OFF && (reading != p->reading || p->strumChoice <= STRUM_OFF)) {
        p->reading = reading;
        tunepitchStrumReset(p->strums[reading]);
        tunepitchStrumSetReference(p->strums[reading], p->reference);
        tunepitchStrumSetMode(p->strums[reading], strum - 1);
    } else if (strum != STRUM_OFF && strum != p->strumChoice) {
        tunepitchStrumSetMode(p->strums[reading], strum - 1);
    }
    p->strumChoice = strum;
    if (p->inTuneCents != NULL) {
        const float range = clampControl(*p->inTuneCents, (float)TUNEPITCH_PLUGIN_MIN_IN_TUNE,
                                         (float)TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS, p->range);
        if (range != p->range && tunepitchTunerSetInTune(p->tuner, range)) p->range = range;
    }
}

/* The strum outputs: off, every string not heard; else each string's
 * cents (clamped to the port's range, 0 when not heard) and its heard
 * toggle, by the players' numbers. */
static void writeStrings(Plugin *p) {
    const int on = p->strumChoice != STRUM_OFF;
    const TunepitchStrumDisplay *d = on ? tunepitchStrumDisplay(p->strums[p->reading]) : NULL;
    if (p->showAll != NULL) *p->showAll = on && d->showAll ? 1.0f : 0.0f;
    if (p->strumTuning != NULL) *p->strumTuning = on ? (float)(p->reading + 1) : 0.0f;
    for (int n = 1; n <= TUNEPITCH_TUNING_MAX_STRINGS; ++n) {
        const TunepitchStrumString *s = on && n <= d->count ? &d->strings[d->count - n] : NULL;
        const int heard = s != NULL && s->sounding;
        float *cents = p->strings[STRING_CENTS(n) - PORT_STRINGS], *flag = p->strings[STRING_HEARD(n) - PORT_STRINGS];
        if (cents != NULL)
            *cents =
                heard ? (float)fmax(-TUNEPITCH_PLUGIN_STRUM_CENTS, fmin(TUNEPITCH_PLUGIN_STRUM_CENTS, s->cents)) : 0.0f;
        if (flag != NULL) *flag = heard ? 1.0f : 0.0f;
    }
}

/* Audio class, in the host's real-time thread: any number of frames,
 * with no allocation, lock, system call or I/O; the controls are read and
 * the outputs written once a call. */
static void run(LV2_Handle instance, uint32_t frames) {
    Plugin *p = instance;
    if (p->a4 != NULL) {
        const float a4 =
            clampControl(*p->a4, (float)TUNEPITCH_TUNER_MIN_A4, (float)TUNEPITCH_TUNER_MAX_A4, p->reference);
        if (a4 != p->reference && tunepitchTunerSetReference(p->tuner, a4)) {
            p->reference = a4;
            tunepitchStrumSetReference(p->strums[p->reading], a4);
        }
    }
    if (p->transpose != NULL) {
        const float semitones = roundf(clampControl(*p->transpose, TUNEPITCH_TUNER_MIN_TRANSPOSE,
                                                    TUNEPITCH_TUNER_MAX_TRANSPOSE, p->transposition));
        if (semitones != p->transposition && tunepitchTunerSetTranspose(p->tuner, (int)semitones))
            p->transposition = semitones;
    }
    applySettings(p);
    if (p->in != NULL && frames > 0) {
        int broken = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            const double x = p->in[i];
            if (isfinite(x))
                p->squares += x * x;
            else
                broken = 1;
            if (++p->counted == p->partLength) endPart(p);
        }
        if (broken)
            p->brokenFrames = p->brokenHold;
        else
            p->brokenFrames = p->brokenFrames > frames ? p->brokenFrames - frames : 0;
        tunepitchTunerProcess(p->tuner, p->in, frames);
        if (p->strumChoice != STRUM_OFF) tunepitchStrumProcess(p->strums[p->reading], p->in, frames);
    }
    if (p->out != NULL && frames > 0) {
        /* A toggle is on above 0 (NaN is not, so the audio passes); hosts
         * may run the plugin in place, with out and in the same buffer. */
        const int silent = p->in == NULL || (p->mute != NULL && *p->mute > 0.0f);
        if (silent)
            memset(p->out, 0, frames * sizeof *p->out);
        else if (p->out != p->in)
            memmove(p->out, p->in, frames * sizeof *p->out);
    }
    const TunepitchDisplay *d = tunepitchTunerDisplay(p->tuner);
    const int shown = d->sounding && d->frequency <= TUNEPITCH_PLUGIN_MAX_HZ && d->midiNote >= 0 && d->midiNote <= 127;
    if (p->frequency != NULL) *p->frequency = shown ? (float)d->frequency : 0.0f;
    if (p->note != NULL) *p->note = shown ? (float)d->midiNote : -1.0f;
    if (p->cents != NULL) {
        const double away = fmax(-TUNEPITCH_PLUGIN_MAX_AWAY, fmin(TUNEPITCH_PLUGIN_MAX_AWAY, d->cents));
        *p->cents = shown ? (float)away : 0.0f;
    }
    if (p->string != NULL) *p->string = shown ? (float)d->string : 0.0f;
    if (p->target != NULL) *p->target = shown && d->targetHz <= TUNEPITCH_PLUGIN_MAX_HZ ? (float)d->targetHz : 0.0f;
    if (p->inTune != NULL) *p->inTune = shown && d->inTune ? 1.0f : 0.0f;
    if (p->level != NULL) *p->level = p->brokenFrames > 0 ? FULL_SCALE_DB : p->levelDb;
    writeStrings(p);
}

/* Instantiation class: frees what instantiate made. */
static void cleanup(LV2_Handle instance) {
    Plugin *p = instance;
    tunepitchTunerDestroy(p->tuner);
    for (size_t i = 0; i < p->presets; ++i) tunepitchStrumDestroy(p->strums[i]);
    free(p);
}

/* Discovery class: no extension is offered. */
static const void *extensionData(const char *uri) {
    (void)uri;
    return NULL;
}

static const LV2_Descriptor descriptor = {TUNEPITCH_TUNER_URI, instantiate, connectPort, activate, run, NULL, cleanup,
                                          extensionData};

/* Discovery class: the one plugin, at index 0; NULL past it. */
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : NULL; }
