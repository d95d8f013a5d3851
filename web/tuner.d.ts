// SPDX-License-Identifier: MIT
/**
 * tunepitch/tuner: the tuner engine that tunepitch-tune, the LV2 plugin and
 * the browser tuner show.  It analyses the newest audio every `hop`
 * samples (5.8 ms), follows one note at a time and names it with the
 * library at the reference pitch.
 */
import type { ModuleOptions } from './index.js';

/** What the tuner shows: a held note, or none (`sounding` false, `name` '', `midiNote` -1). */
export interface TunerDisplay {
    sounding: boolean;
    /** "A4", "C#5"; '' with no note. */
    name: string;
    midiNote: number;
    /** Hz measured, the median of the latest analyses; 0 with no note. */
    frequency: number;
    /** From the note's pitch at the reference, -50 to +50; 0 with no note. */
    cents: number;
    /** dBFS (RMS) of the newest analysis window; -120 for digital silence. */
    level: number;
    /** Seconds of audio analysed so far. */
    time: number;
}

export interface Tuner {
    /** Samples between analyses (256 at 44.1 and 48 kHz). */
    readonly hop: number;
    /** The reference pitch A4, 415 to 466 Hz; false, and the reference kept, for any other value. */
    setReference(a4: number): boolean;
    /** Feeds mono samples (full scale +-1) and gives the display after the last analysis. */
    process(samples: Float32Array): TunerDisplay;
}

export interface TunerOptions extends ModuleOptions {
    /** 8000 to 192000 Hz. */
    sampleRate: number;
    /** The reference pitch, 415 to 466 Hz; 440 if not given. */
    a4?: number;
}

/** A tuner on a module of its own. */
export default function createTuner(options: TunerOptions): Promise<Tuner>;
