// SPDX-License-Identifier: MIT
/**
 * tunepitch/instruments: the tuner of tunepitch/tuner, and what it tunes
 * against besides the nearest equal-tempered note: an instrument's strings,
 * a chosen target, a temperament, a Scala scale.  It runs on a module of
 * its own, larger than the default one, shared by every such tuner of a
 * realm (loaded on the first call).
 */
import type { Tuner, TunerOptions } from './tuner.js';

export { limits, type TunerDisplay } from './tuner.js';

/** An entry of the engine's table of instruments and tunings. */
export interface TuningPreset {
    readonly instrument: string;
    readonly tuning: string;
    /** The open strings' MIDI notes as players write them, thickest first (the last is string 1). */
    readonly strings: readonly number[];
}

/** Where a Scala file that does not parse is wrong. */
export interface ScalaError {
    /** The .scl file or its .kbm mapping. */
    file: 'scl' | 'kbm';
    /** From 1; the line after the last for a file that ends too soon. */
    line: number;
    problem: string;
}

/** A string of strum mode's display. */
export interface StrumString {
    /** As players count: 1 for the last written. */
    readonly string: number;
    /** Its target, a MIDI note, and its Hz, equal-tempered at the reference. */
    readonly note: number;
    readonly targetHz: number;
    /** Whether its fundamental is heard; frequency and cents are 0 while it is not. */
    readonly sounding: boolean;
    readonly frequency: number;
    /** Against its target, -100 to +100. */
    readonly cents: number;
}

/** Strum mode's display after the latest analysis. */
export interface StrumDisplay {
    /** Whether to show every string: after a strum in "auto", always in "all", never in "one". */
    readonly showAll: boolean;
    /** Whether the latest onset set two or more strings sounding. */
    readonly strummed: boolean;
    /** Thickest first. */
    readonly strings: readonly StrumString[];
}

/** "auto" switches between every string (after a strum) and the one-note display (a string alone); "one" and
 * "all" force either. */
export type StrumMode = 'auto' | 'one' | 'all';

export interface InstrumentTuner extends Tuner {
    /** The engine's instruments and tunings ("guitar", "drop-d"; an instrument's first tuning is its usual one). */
    readonly tunings: readonly TuningPreset[];
    /** The temperaments' names, "equal" first. */
    readonly temperaments: readonly string[];
    /** String mode: the instrument's tuning of that name (its first if null), or with a null instrument a tuning
     * written as notes ("C2 G2 C3 G3 C4 E4"), raised by a capo (0 to limits.maxCapo semitones); both null leave
     * string mode.  False, and the current one kept, for an unknown name, bad notes or a capo out of range. */
    setInstrument(instrument: string | null, tuning?: string | null, capo?: number): boolean;
    /** A chosen target in sounding Hz (null or 0 leaves it); readings over an octave from it show no note.  False,
     * and the current one kept, outside limits.minTargetHz to limits.maxTargetHz. */
    setTarget(hz: number | null): boolean;
    /** A temperament of `temperaments` in a key ("C", "F#", "Bb"; C if not given), A kept at the reference.  False,
     * and the current one kept, for an unknown name or key. */
    setTemperament(name: string, key?: string): boolean;
    /** A Scala scale (.scl text) with an optional keyboard mapping (.kbm text), parsed here, so not in an audio
     * callback; it wins over the temperament.  null leaves the scale.  Null when set, else where the file is wrong
     * (the current scale kept). */
    setScale(scl: string | null, kbm?: string | null): ScalaError | null;
    /** Strum mode: every string of the string mode's tuning (a guitar's standard tuning outside string mode) read
     * at once from the same samples, each against its own target, at the reference in equal temperament; null ends
     * it.  Turning it on, or a new tuning while it is on, makes its reader (it allocates: not in an audio callback),
     * forgetting what it heard.  False, and the current mode kept, for another name. */
    setStrum(mode: StrumMode | null): boolean;
    /** Strum mode's display, or null while it is off. */
    readonly strum: StrumDisplay | null;
    /** The same, field by field, for an audio callback that must make no object: the strings (0 while off), whether
     * all show, and string `i`'s (from 0, thickest first) sounding and cents. */
    readonly strumCount: number;
    readonly strumShowAll: boolean;
    strumSounding(i: number): boolean;
    strumCents(i: number): number;
    /** The sounding Hz of a MIDI note as the tuner tunes it (reference, temperament, a scale's nearest degree): a
     * reference tone's; 0 outside 0 to 127. */
    noteHz(midi: number): number;
}

export interface InstrumentTunerOptions extends TunerOptions {
    /** As setInstrument's; none if not given. */
    instrument?: string | null;
    tuning?: string | null;
    capo?: number;
    /** As setTemperament's; equal if not given. */
    temperament?: string;
    key?: string;
    /** As setScale's: a file that does not parse rejects with a SyntaxError saying where. */
    scala?: string | null;
    kbm?: string | null;
    /** As setTarget's, in Hz; none if not given. */
    target?: number;
    /** As setStrum's; off if not given. */
    strum?: StrumMode | null;
}

/** A tuner on the instruments module. */
export default function createTuner(options: InstrumentTunerOptions): Promise<InstrumentTuner>;
