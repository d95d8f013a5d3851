/* SPDX-License-Identifier: MIT */
/* What the display tunes against: the setters, which only copy, and the
 * target of each analysis, worked out with tuning.h's real-time
 * functions; the in-tune mark. */
#include <math.h>
#include <string.h>

#include "tracker.h"

/* Picks what each reading is measured against and marks when it has stayed in tune. The setters
   check their whole input before copying it, so a refused call returns 0 and keeps the earlier
   values, though those that choose a target install targetShow as the step even then. targetShow
   takes the first that applies of chosen frequency, nearest string, nearest scale degree and named
   note, and writes it to the shared display. targetFollowInTune reads the cents and target name
   from that display, so it must run after they are filled in. */
int tunepitchTunerSetTuning(TunepitchTuner *t, const TunepitchTuning *tuning) {
    t->targetStep = targetShow;
    if (tuning == NULL || tuning->count == 0) {
        t->tuning.count = 0;
        return 1;
    }
    if (tuning->count < 0 || tuning->count > TUNEPITCH_TUNING_MAX_STRINGS) return 0;
    for (int i = 0; i < tuning->count; ++i)
        if (tuning->notes[i] < 0 || tuning->notes[i] > 127) return 0;
    t->tuning = *tuning;
    return 1;
}

int tunepitchTunerSetTarget(TunepitchTuner *t, double hz) {
    t->targetStep = targetShow;
    if (hz == 0.0) {
        t->chosenHz = 0.0;
        return 1;
    }
    /* Written as a negated range so that NaN, which fails every comparison, is refused too. */
    if (!(hz >= TUNEPITCH_TUNER_MIN_TARGET_HZ && hz <= TUNEPITCH_TUNER_MAX_TARGET_HZ)) return 0;
    t->chosenHz = hz;
    return 1;
}

int tunepitchTunerSetTemperament(TunepitchTuner *t, const TunepitchTemperament *temperament) {
    t->targetStep = targetShow;
    if (temperament == NULL) {
        memset(&t->temperament, 0, sizeof t->temperament);
        t->tempered = 0;
        return 1;
    }
    /* Stays 0 when all twelve offsets are zero, so targetShow then keeps the pitch and cents it
       was given. */
    int tempered = 0;
    for (int i = 0; i < 12; ++i) {
        if (!(fabs(temperament->cents[i]) <= 100.0)) return 0;
        tempered |= temperament->cents[i] != 0.0;
    }
    t->temperament = *temperament;
    t->tempered = tempered;
    return 1;
}

/* What tunepitchScaleNearest reads of a mapping lies where it looks. */
static int kbmUsable(const TunepitchKbm *k) {
    if (k->size < 0 || k->size > TUNEPITCH_SCALA_MAX_KEYS) return 0;
    /* With first no greater than last, these two bounds hold both within 0 to 127. */
    if (k->first < 0 || k->last > 127 || k->first > k->last) return 0;
    if (k->middle < 0 || k->middle > 127 || k->reference < 0 || k->reference > 127) return 0;
    return isfinite(k->frequency) && k->frequency > 0.0;
}

int tunepitchTunerSetScale(TunepitchTuner *t, const TunepitchScala *scale, const TunepitchKbm *kbm) {
    t->targetStep = targetShow;
    if (scale == NULL) {
        t->scaled = 0;
        return 1;
    }
    if (scale->count < 1 || scale->count > TUNEPITCH_SCALA_MAX_DEGREES) return 0;
    /* Runs to count inclusive: entry count is the interval at which the scale repeats, so it must
       also rise above zero. */
    for (int d = 0; d <= scale->count; ++d)
        if (!isfinite(scale->cents[d])) return 0;
    if (!(scale->cents[scale->count] > 0.0)) return 0;
    if (kbm != NULL && !kbmUsable(kbm)) return 0;
    t->scale = *scale;
    /* Without a mapping the old one stays in kbm, but targetShow passes NULL while this is 0. */
    t->mapped = kbm != NULL;
    if (kbm != NULL) t->kbm = *kbm;
    t->scaled = 1;
    return 1;
}

int tunepitchTunerSetInTune(TunepitchTuner *t, double cents) {
    if (!(cents > 0.0 && cents <= TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS)) return 0;
    t->inTuneCents = cents;
    return 1;
}

/* The written name of the note nearest `hz` (sounding), so a target far
 * off in a wide scale still has one. */
static void nameNearest(const TunepitchTuner *t, double hz, char name[TUNEPITCH_TUNER_NAME_SIZE]) {
    double semitones = 12.0 * log2(hz / t->a4);
    /* The negated test also catches NaN, and the two limits keep lround's result within an int.
       For 660 Hz against 440, 7.02 semitones round to 7, giving note 76 before transposition. */
    if (!(semitones > -1200.0)) semitones = -1200.0;
    if (semitones > 1200.0) semitones = 1200.0;
    noteWrite(t, 69 + (int)lround(semitones) + t->transpose, name);
}

/* Returns 0 only when the cents to a chosen frequency can't be had; a failed string or scale
   lookup falls through to the next choice. */
int targetShow(TunepitchTuner *t, double hz, double pitchHz, double equalCents) {
    TunepitchDisplay *out = &t->display;
    out->string = 0;
    out->degree = -1;
    if (t->chosenHz > 0.0) {
        if (!tunepitchTargetCents(t->chosenHz, hz, &out->cents)) return 0;
        out->targetHz = t->chosenHz;
        nameNearest(t, t->chosenHz, out->target);
        return 1;
    }
    TunepitchStringReading string;
    if (t->tuning.count > 0 && tunepitchTuningNearest(&t->tuning, &t->temperament, t->a4, hz, &string)) {
        out->cents = string.cents;
        out->targetHz = string.targetHz;
        out->string = string.string;
        noteWrite(t, string.note + t->transpose, out->target);
        return 1;
    }
    TunepitchScaleReading degree;
    if (t->scaled && tunepitchScaleNearest(&t->scale, t->mapped ? &t->kbm : NULL, t->a4, hz, &degree)) {
        out->cents = degree.cents;
        out->targetHz = degree.targetHz;
        out->degree = degree.degree;
        nameNearest(t, degree.targetHz, out->target);
        return 1;
    }
    /* The named note itself, in the temperament (equal keeps the
     * library's pitch and the cents as they were). */
    memcpy(out->target, out->name, sizeof out->target);
    /* midiNote includes the transposition, so it is taken off to get the sounding note: written 71
       with a transposition of 2 sounds as 69. */
    const double tempered =
        t->tempered ? tunepitchTemperamentHz(&t->temperament, t->a4, out->midiNote - t->transpose) : 0.0;
    if (tempered > 0.0) {
        out->targetHz = tempered;
        out->cents = 1200.0 * log2(hz / tempered);
    } else {
        out->targetHz = pitchHz;
        out->cents = equalCents;
    }
    return 1;
}

void targetFollowInTune(TunepitchTuner *t) {
    TunepitchDisplay *out = &t->display;
    const int within = out->sounding && fabs(out->cents) <= t->inTuneCents;
    if (!within) {
        /* One silent or out-of-range analysis ends the run, and the hold must then be served again
           in full. */
        t->inTuneRun = 0;
    } else if (!t->inTuneRun || t->inTuneNote != out->notes || strcmp(t->inTuneTarget, out->target) != 0) {
        /* A new note, or another target for it: the hold starts again. */
        t->inTuneRun = 1;
        t->inTuneSince = t->consumed;
        t->inTuneNote = out->notes;
        memcpy(t->inTuneTarget, out->target, sizeof t->inTuneTarget);
    }
    /* The hold is timed in consumed samples, not analyses: at 48000 Hz, half a second would be
       24000. */
    out->inTune = t->inTuneRun && (double)(t->consumed - t->inTuneSince) >= TUNEPITCH_TUNER_IN_TUNE_SECONDS * t->rate;
}
