// SPDX-License-Identifier: MIT
// tunepitch in JavaScript: the fifteen functions of the C library under
// their C names, on a WebAssembly module.  Text arguments are strings of
// bytes (code points 0 to 255) or null; char arguments and results are
// one-character strings ('' for the 0 byte); numbers are numbers.  Text
// results are copied out of the module's buffers, so no caller ever holds
// the module's memory.
import createTunepitchModule from './tunepitch-wasm.js';

// Argument and result kinds of each function, as the C header declares them.
const signatures = {
    getTunerBundleVersionNumber: [[], 'number'],
    convertPitchStringToFreq: [['text'], 'number'],
    convertPitchToFreq: [['char', 'char', 'int'], 'number'],
    convertApproxFreqToPitchFreq: [['number'], 'number'],
    convertApproxFreqToPitchString: [['number'], 'text'],
    convertPitchStringToMidiNote: [['text'], 'number'],
    convertPitchToMidiNote: [['char', 'char', 'int'], 'number'],
    convertMidiNoteToPitchString: [['int'], 'text'],
    convertMidiNoteToMidiPitchString: [['int'], 'text'],
    convertPitchToMidiPitch: [['char', 'char', 'int'], 'text'],
    convertMidiPitchToPitch: [['char', 'char', 'int'], 'text'],
    convertPitchStringToMidiPitchString: [['text'], 'text'],
    pitchClassFromPitchString: [['text'], 'char'],
    modifierFromPitchString: [['text'], 'char'],
    octaveFromPitchString: [['text'], 'number'],
};

function byteOf(s, i) {
    const code = s.charCodeAt(i);
    if (code > 255) throw new RangeError(`character ${i} of ${JSON.stringify(s)} is not a byte (code point 0 to 255)`);
    return code;
}

// In node the module's own loader cannot find its .wasm beside it; read it here.
async function wasmBinaryInNode() {
    if (typeof process === 'undefined' || !process.versions || !process.versions.node) return undefined;
    const { readFile } = await import('node:fs/promises');
    return readFile(new URL('./tunepitch-wasm.wasm', import.meta.url));
}

export default async function createTunepitch(options = {}) {
    const moduleOptions = { ...options };
    if (moduleOptions.wasmBinary === undefined) {
        const binary = await wasmBinaryInNode();
        if (binary !== undefined) moduleOptions.wasmBinary = binary;
    }
    const m = await createTunepitchModule(moduleOptions);
    const textAt = m._tunepitchWebText();
    const capacity = m._tunepitchWebTextCapacity();

    const argument = {
        number: (x) => Number(x),
        int: (x) => Number(x) | 0,
        // A C char is a signed byte.
        char: (c) => {
            if (typeof c !== 'string' || c.length > 1) throw new TypeError('a char argument is a one-character string');
            const b = c.length === 0 ? 0 : byteOf(c, 0);
            return (b << 24) >> 24;
        },
        text: (s) => {
            if (s === null || s === undefined) return 0;
            if (typeof s !== 'string') throw new TypeError('a text argument is a string or null');
            const n = Math.min(s.length, capacity - 1);
            for (let i = 0; i < n; ++i) {
                const b = byteOf(s, i);
                m.HEAPU8[textAt + i] = b;
                if (b === 0) break;
            }
            m.HEAPU8[textAt + n] = 0;
            return textAt;
        },
    };
    const result = {
        number: (x) => x,
        char: (c) => (c & 0xff) === 0 ? '' : String.fromCharCode(c & 0xff),
        text: (p) => {
            let s = '';
            for (let i = 0; i < 5 && m.HEAPU8[p + i] !== 0; ++i) s += String.fromCharCode(m.HEAPU8[p + i]);
            return s;
        },
    };

    const tunepitch = {};
    for (const [name, [parameters, kind]] of Object.entries(signatures)) {
        const call = m['_' + name];
        tunepitch[name] = (...args) => result[kind](call(...parameters.map((p, i) => argument[p](args[i]))));
    }

    // The tuner engine, as tunepitch-tune and the browser tuner use it.
    let started = false;
    const inputAt = m._tunepitchWebTunerInput() / 4;
    const inputCapacity = m._tunepitchWebTunerInputCapacity();
    const nameText = () => result.text(m._tunepitchWebName());
    tunepitch.tuner = {
        start(sampleRate) {
            const hop = m._tunepitchWebTunerStart(Number(sampleRate));
            started = hop !== 0;
            if (!started) throw new RangeError('the sample rate must be 8000 to 192000 Hz');
            return { hop };
        },
        setReference(a4) {
            if (!started) throw new Error('start the tuner first');
            return m._tunepitchWebTunerReference(Number(a4)) === 1;
        },
        process(samples) {
            if (!started) throw new Error('start the tuner first');
            if (!(samples instanceof Float32Array)) throw new TypeError('give the samples as a Float32Array');
            for (let at = 0; at < samples.length; at += inputCapacity) {
                const part = samples.subarray(at, Math.min(samples.length, at + inputCapacity));
                m.HEAPF32.set(part, inputAt);
                m._tunepitchWebTunerProcess(part.length);
            }
            return {
                sounding: m._tunepitchWebSounding() === 1,
                name: nameText(),
                midiNote: m._tunepitchWebMidiNote(),
                frequency: m._tunepitchWebFrequency(),
                cents: m._tunepitchWebCents(),
                level: m._tunepitchWebLevel(),
                time: m._tunepitchWebTime(),
            };
        },
    };
    return Object.freeze(tunepitch);
}
