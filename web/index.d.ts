// SPDX-License-Identifier: MIT
/**
 * tunepitch: musical pitch conversions for a tuner, as in the C header
 * tunepitch.h.  Text arguments are strings of bytes (code points 0 to 255)
 * or null (read as empty text); only the first four bytes of a text matter.
 * A `char` is a one-character string, '' for the 0 byte.  Names have at
 * most four characters; middle C is C4 and MIDI note 60; a MIDI-pitch name
 * numbers every octave one higher.  Each function returns its failure
 * value rather than throwing; only arguments of the wrong kind throw: a
 * TypeError for a missing argument or one of the wrong type (a non-integer
 * where C takes an int), a RangeError for an integer outside a C int or a
 * character outside a byte.
 */
export interface Tunepitch {
    /** The interface version: 1.0, always. */
    getTunerBundleVersionNumber(): number;
    /** Frequency in Hz of a pitch name read strictly ("A4", "A#4", "Ab4"; "A 4" is A4); 0.0 on failure. */
    convertPitchStringToFreq(inString: string | null): number;
    /** Frequency in Hz: C0 = 16.3516 Hz (as a float) times a six-decimal ratio times 2^octave; 0.0 for a letter not A..G or a mod not '', ' ', '#', 'b'. */
    convertPitchToFreq(pitchClass: string, mod: string, octave: number): number;
    /** Frequency of the nearest equal-tempered pitch (441.3 gives 440.0); 0.0 for no pitch (below 15.89273 Hz, zero, negative, NaN, infinity, on a boundary). */
    convertApproxFreqToPitchFreq(frequency: number): number;
    /** Name of the nearest pitch, sharps only (441.3 gives "A4"); "" for no pitch or a name longer than four characters. */
    convertApproxFreqToPitchString(frequency: number): string;
    /** MIDI note of a pitch name read strictly ("C4" gives 60); 0 on failure. */
    convertPitchStringToMidiNote(inString: string | null): number;
    /** MIDI note 12 * (octave + 1) + semitone; 0 for an invalid pitch or a number beyond 32 bits. */
    convertPitchToMidiNote(pitchClass: string, mod: string, octave: number): number;
    /** Pitch name of a MIDI note (60 gives "C4", 0 "C-1"); "err" for a negative note or a name too long. */
    convertMidiNoteToPitchString(midiNote: number): string;
    /** MIDI-pitch name of a MIDI note (60 gives "C5", 0 "C0"); "err" for a negative note or a name too long. */
    convertMidiNoteToMidiPitchString(midiNote: number): string;
    /** MIDI-pitch name (octave + 1) of a pitch ('B', 'b', 3 gives "Bb4"); "err" on failure. */
    convertPitchToMidiPitch(pitchClass: string, mod: string, octave: number): string;
    /** Pitch name (octave - 1, at least -1) of a MIDI pitch ('C', '#', 0 gives "C#-1"); "err" on failure. */
    convertMidiPitchToPitch(pitchClass: string, mod: string, octave: number): string;
    /** A pitch name rewritten in MIDI-pitch numbering, read leniently ("a#4" gives "A#5"); "err" on failure. */
    convertPitchStringToMidiPitchString(inString: string | null): string;
    /** Upper-case letter A..G of a name; '0' otherwise. */
    pitchClassFromPitchString(inString: string | null): string;
    /** Middle character of a three-character name that passes the lenient test; '0' otherwise. */
    modifierFromPitchString(inString: string | null): string;
    /** Octave digit of a two- or three-character name; 0 otherwise. */
    octaveFromPitchString(inString: string | null): number;
    /** Lets go of the module (shared with any tuner): calls after this throw. */
    dispose(): void;
}

/** Where the module's .wasm comes from: by default from beside the package's files (read from disk in node,
 * fetched in a browser).  A bundler that moves the file needs `locateFile`; `wasmBinary` gives the bytes
 * (all an AudioWorklet can use).  One module serves the library and every tuner until all are disposed of;
 * the first call's options load it. */
export interface ModuleOptions {
    /** The URL or path of a module file, given its name ("tunepitch-wasm.wasm"). */
    locateFile?: (file: string, prefix: string) => string;
    /** The .wasm file's bytes. */
    wasmBinary?: ArrayBuffer | Uint8Array;
}

/** The library, on the module shared with the tuners (loaded on the first call). */
export default function createTunepitch(options?: ModuleOptions): Promise<Tunepitch>;
