// SPDX-License-Identifier: MIT
/**
 * tunepitch/tuner: the tuner engine that tunepitch-tune, the LV2 plugin and
 * the browser tuner show.  It analyses the newest audio every `hop`
 * samples (the engine's tunepitchTunerHop at the tuner's sample rate),
 * follows one note at a time and names it with the library at the
 * reference pitch, moved by a transposition and spelt with sharps or
 * flats.  Its ranges are those of `limits`.
 */
import type { ModuleOptions } from './index.js';

/** What the tuner shows: a held note, or none (`sounding` false, `name` '', `midiNote` -1). */
export interface TunerDisplay {
    sounding: boolean;
    /** The written note (transposed, sharps or flats): "A4", "C#5", "Db5"; '' with no note. */
    name: string;
    /** The written note's MIDI number. */
    midiNote: number;
    /** Hz measured (the sound, not transposed), the median of the latest analyses; 0 with no note. */
    frequency: number;
    /** Against `targetHz`: the note's pitch (limits.minCents to limits.maxCents); with tunepitch/instruments, in
     * its temperament, in string mode the nearest string's, however far, with a target that one's (-1200 to
     * +1200).  0 with no note. */
    cents: number;
    /** What the cents are against, written (transposed): the note (with tunepitch/instruments also the nearest
     * string's note, the target's nearest name or the nearest scale degree's key); '' with no note. */
    target: string;
    /** The target's sounding Hz; 0 with no note. */
    targetHz: number;
    /** In string mode the string, as players count (1 the highest-pitched); else 0. */
    string: number;
    /** With a Scala scale its nearest degree (0 to its count - 1); else -1. */
    degree: number;
    /** True once |cents| has stayed within the in-tune range for limits.inTuneSeconds of this note. */
    inTune: boolean;
    /** dBFS (RMS) of the newest analysis window; -120 for digital silence. */
    level: number;
    /** Seconds of audio analysed so far. */
    time: number;
}

/** The engine's ranges, from its C header. */
export declare const limits: Readonly<{
    minRate: number; maxRate: number; minA4: number; maxA4: number; minTranspose: number; maxTranspose: number;
    minTargetHz: number; maxTargetHz: number; minCents: number; maxCents: number; nameSize: number;
    inTuneCents: number; maxInTuneCents: number; inTuneSeconds: number; maxCapo: number; maxStrings: number;
}>;

export interface Tuner extends Readonly<TunerDisplay> {
    /** Samples between analyses: the engine's tunepitchTunerHop for this tuner's sample rate, read when the
     * tuner is made; size blocks by it rather than by a fixed number. */
    readonly hop: number;
    readonly sampleRate: number;
    /** `hop` samples in the module's memory: write into it and call `analyse`, allocating nothing
     * (for an audio thread). */
    readonly input: Float32Array;
    /** Analyses the first `count` samples of `input` (0 to hop; hop if not given); the number of analyses
     * completed.  The display is then read from the tuner's own fields, numbers without allocation. */
    analyse(count?: number): number;
    /** Feeds mono samples (full scale +-1) of any length and gives the display after the last analysis. */
    process(samples: Float32Array): TunerDisplay;
    /** The display now, as an object of its own. */
    display(): TunerDisplay;
    /** The reference pitch A4, limits.minA4 to limits.maxA4 Hz; false, and the reference kept, otherwise. */
    setReference(a4: number): boolean;
    /** Semitones from the sound to the written note (+2 for a B-flat instrument, +9 E-flat, +7 F),
     * limits.minTranspose to limits.maxTranspose; false, and the transposition kept, otherwise. */
    setTranspose(semitones: number): boolean;
    /** Names with flats (Bb4) rather than sharps (A#4). */
    setFlats(flats: boolean): void;
    /** The in-tune mark's range, cents either side of the target: above 0 to limits.maxInTuneCents (default
     * limits.inTuneCents).  False, and the current one kept, otherwise. */
    setInTune(cents: number): boolean;
    /** Forgets all audio and any note. */
    reset(): void;
    /** Frees the tuner and lets go of the module: calls after this throw. */
    dispose(): void;
}

export interface TunerOptions extends ModuleOptions {
    /** limits.minRate to limits.maxRate Hz. */
    sampleRate: number;
    /** The reference pitch; 440 if not given. */
    a4?: number;
    /** The transposition in semitones; 0 (concert pitch) if not given. */
    transpose?: number;
    /** Flats rather than sharps; false if not given. */
    flats?: boolean;
    /** As setInTune's; limits.inTuneCents if not given. */
    inTune?: number;
}

/** A tuner, on the module shared with the library (loaded on the first call). */
export default function createTuner(options: TunerOptions): Promise<Tuner>;
