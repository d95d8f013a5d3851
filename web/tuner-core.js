// SPDX-License-Identifier: MIT
// tunepitch/tuner: the tuner engine that tunepitch-tune, the LV2 plugin
// and the browser tuner show, on the library's WebAssembly module: mono
// samples in, what a tuner displays out.  Its ranges are the engine's
// (limits.js, made from the engine's header).
import { limits } from './limits.js';
import { textOut } from './text.js';

const inRange = (x, low, high) => typeof x === 'number' && x >= low && x <= high;
const isText = (x) => typeof x === 'string';

// Texts copied one after another, NUL-terminated, into the module's buffer
// for the tuner's arguments; their addresses.  A character above a byte
// becomes '?', which matches no name and only ever stands in a comment.
function textsIn(m, texts) {
    let at = m._tunepitchWebTunerText();
    const end = at + m._tunepitchWebTunerTextCapacity();
    return texts.map((s) => {
        if (at + s.length >= end) throw new RangeError('the text is too long for the tuner (64 KB in all)');
        const start = at;
        for (let i = 0; i < s.length; ++i) {
            const c = s.charCodeAt(i);
            m.HEAPU8[at++] = c > 255 ? 63 : c;
        }
        m.HEAPU8[at++] = 0;
        return start;
    });
}

// The table of instruments and tunings and the temperaments' names, as the
// module has them (the one table, in engine/tuning.c); read once a module.
const tables = new WeakMap();
function tablesOf(m) {
    let t = tables.get(m);
    if (t) return t;
    const text = (p) => textOut(m, p, 64);
    const tunings = [], temperaments = [];
    for (let i = 0, p; (p = m._tunepitchWebPresetInstrument(i)) !== 0; ++i) {
        const strings = Array.from({ length: m._tunepitchWebPresetStrings(i) }, (_, s) => m._tunepitchWebPresetNote(i, s));
        tunings.push(Object.freeze({ instrument: text(p), tuning: text(m._tunepitchWebPresetTuning(i)),
            strings: Object.freeze(strings) }));
    }
    for (let k = 0, p; (p = m._tunepitchWebTemperamentName(k)) !== 0; ++k) temperaments.push(text(p));
    t = { tunings: Object.freeze(tunings), temperaments: Object.freeze(temperaments) };
    tables.set(m, t);
    return t;
}

export async function createTunerOn(wasm, options = {}) {
    const { sampleRate, a4 = 440, transpose = 0, flats = false, instrument = null, tuning = null, capo = 0,
        temperament = 'equal', key = 'C', scala = null, kbm = null, target = 0, inTune = limits.inTuneCents,
        ...moduleOptions } = options;
    if (typeof sampleRate !== 'number') throw new TypeError('give the sampleRate, in Hz');
    if (!inRange(sampleRate, limits.minRate, limits.maxRate))
        throw new RangeError(`the sample rate must be ${limits.minRate} to ${limits.maxRate} Hz`);
    const m = await wasm.acquire(moduleOptions);
    const t = m._tunepitchWebTunerCreate(sampleRate);
    if (t === 0) {
        wasm.release();
        throw new Error('tunepitch: the module has no memory left for another tuner');
    }
    const hop = m._tunepitchWebTunerHop(t);
    const inputAt = m._tunepitchWebTunerInput(t) / 4;
    let disposed = false, input = m.HEAPF32.subarray(inputAt, inputAt + hop);
    const live = () => {
        if (disposed) throw new Error('tunepitch: this tuner was disposed of');
        return t;
    };

    const tuner = {
        hop,
        sampleRate,
        // Made again only if the module's memory grew (another tuner's creation) since.
        get input() {
            live();
            if (input.length === 0) input = m.HEAPF32.subarray(inputAt, inputAt + hop);
            return input;
        },
        setReference(reference) {
            if (typeof reference !== 'number') throw new TypeError('the reference pitch is a number');
            return m._tunepitchWebTunerReference(live(), reference) === 1;
        },
        setTranspose(semitones) {
            if (!Number.isInteger(semitones)) throw new TypeError('the transposition is a whole number of semitones');
            return inRange(semitones, limits.minTranspose, limits.maxTranspose) &&
                m._tunepitchWebTunerTranspose(live(), semitones) === 1;
        },
        setFlats(useFlats) {
            if (typeof useFlats !== 'boolean') throw new TypeError('flats is true or false');
            m._tunepitchWebTunerFlats(live(), useFlats ? 1 : 0);
        },
        get tunings() { return tablesOf(m).tunings; },
        get temperaments() { return tablesOf(m).temperaments; },
        setInstrument(name, tuningName = null, fret = 0) {
            if ((name !== null && !isText(name)) || (tuningName !== null && !isText(tuningName)))
                throw new TypeError('the instrument and tuning are names (or notes), or null');
            if (!Number.isInteger(fret)) throw new TypeError('the capo is a whole number of semitones');
            const [i, t] = textsIn(m, [name ?? '', tuningName ?? '']);
            return m._tunepitchWebTunerTuning(live(), i, t, fret) === 1;
        },
        setTarget(hz) {
            if (hz !== null && typeof hz !== 'number') throw new TypeError('the target is a number of Hz, or null');
            return m._tunepitchWebTunerTarget(live(), hz ?? 0) === 1;
        },
        setTemperament(name, keyName = 'C') {
            if (!isText(name) || !isText(keyName)) throw new TypeError('the temperament and its key are names');
            const [n, k] = textsIn(m, [name, keyName]);
            return m._tunepitchWebTunerTemperament(live(), n, k) === 1;
        },
        setScale(scl, mapping = null) {
            if ((scl !== null && !isText(scl)) || (mapping !== null && !isText(mapping)))
                throw new TypeError('the Scala file and its mapping are texts, or null');
            if (scl === null) {
                m._tunepitchWebTunerScale(live(), 0, 0, 0, 0);
                return null;
            }
            const [s, k] = textsIn(m, [scl, mapping ?? '']);
            if (m._tunepitchWebTunerScale(live(), s, scl.length, k, mapping?.length ?? 0) === 1) return null;
            return { file: m._tunepitchWebScalaErrorInMapping() ? 'kbm' : 'scl', line: m._tunepitchWebScalaErrorLine(),
                problem: textOut(m, m._tunepitchWebScalaErrorText(), 64) };
        },
        setInTune(cents) {
            if (typeof cents !== 'number') throw new TypeError('the in-tune range is a number of cents');
            return m._tunepitchWebTunerInTune(live(), cents) === 1;
        },
        noteHz(midi) {
            if (!Number.isInteger(midi)) throw new TypeError('the note is a MIDI number');
            return m._tunepitchWebTunerNoteHz(live(), midi);
        },
        analyse(count = hop) {
            if (!Number.isInteger(count) || count < 0 || count > hop) throw new RangeError(`count is 0 to ${hop}`);
            return m._tunepitchWebTunerProcess(live(), count);
        },
        process(samples) {
            if (!(samples instanceof Float32Array)) throw new TypeError('give the samples as a Float32Array');
            for (let at = 0; at < samples.length; at += hop) {
                const part = samples.subarray(at, Math.min(samples.length, at + hop));
                tuner.input.set(part);
                m._tunepitchWebTunerProcess(live(), part.length);
            }
            return tuner.display();
        },
        reset() {
            m._tunepitchWebTunerReset(live());
        },
        get sounding() { return m._tunepitchWebSounding(live()) === 1; },
        get name() { return textOut(m, m._tunepitchWebName(live()), limits.nameSize - 1); },
        get midiNote() { return m._tunepitchWebMidiNote(live()); },
        get frequency() { return m._tunepitchWebFrequency(live()); },
        get cents() { return m._tunepitchWebCents(live()); },
        get target() { return textOut(m, m._tunepitchWebTarget(live()), limits.nameSize - 1); },
        get targetHz() { return m._tunepitchWebTargetHz(live()); },
        get string() { return m._tunepitchWebString(live()); },
        get degree() { return m._tunepitchWebDegree(live()); },
        get inTune() { return m._tunepitchWebInTune(live()) === 1; },
        get level() { return m._tunepitchWebLevel(live()); },
        get time() { return m._tunepitchWebTime(live()); },
        display() {
            const { sounding, name, midiNote, frequency, cents, target, targetHz, string, degree, inTune, level, time } =
                tuner;
            return { sounding, name, midiNote, frequency, cents, target, targetHz, string, degree, inTune, level, time };
        },
        dispose() {
            if (disposed) return;
            m._tunepitchWebTunerDestroy(t);
            disposed = true;
            wasm.release();
        },
    };
    try {
        if (!tuner.setReference(a4)) throw new RangeError(`the reference pitch must be ${limits.minA4} to ${limits.maxA4} Hz`);
        if (!tuner.setTranspose(transpose))
            throw new RangeError(`the transposition must be ${limits.minTranspose} to ${limits.maxTranspose} semitones`);
        tuner.setFlats(flats);
        if ((instrument !== null || tuning !== null || capo !== 0) && !tuner.setInstrument(instrument, tuning, capo))
            throw new RangeError(`no instrument ${instrument} with tuning ${tuning} and capo ${capo}`);
        if (!tuner.setTemperament(temperament, key)) throw new RangeError(`no temperament ${temperament} in ${key}`);
        const wrong = scala !== null ? tuner.setScale(scala, kbm) : null;
        if (wrong) throw new SyntaxError(`the Scala ${wrong.file} file, line ${wrong.line}: ${wrong.problem}`);
        if (target && !tuner.setTarget(target)) throw new RangeError('the target must be 1 Hz to 20 kHz');
        if (!tuner.setInTune(inTune))
            throw new RangeError(`the in-tune range must be above 0 to ${limits.maxInTuneCents} cents`);
    } catch (e) {
        tuner.dispose();
        throw e;
    }
    return Object.freeze(tuner);
}
