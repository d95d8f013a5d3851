// SPDX-License-Identifier: MIT
// tunepitch/tuner: the tuner engine that tunepitch-tune, the LV2 plugin
// and the browser tuner show, on the library's WebAssembly module: mono
// samples in, what a tuner displays out.  Its ranges are the engine's
// (limits.js, made from the engine's header).
import { limits } from './limits.js';
import { textOut } from './text.js';

const inRange = (x, low, high) => typeof x === 'number' && x >= low && x <= high;

// `extension`, for tunepitch/instruments: options(rest) splits its own
// options from the module's; methods(m, live) gives its methods, defined
// on the tuner as they are (getters stay getters); apply(tuner, own) sets
// its options, throwing as the core's do.
export async function createTunerOn(wasm, options = {}, extension = null) {
    const { sampleRate, a4 = 440, transpose = 0, flats = false, inTune = limits.inTuneCents, ...others } = options;
    const [own, moduleOptions] = extension ? extension.options(others) : [null, others];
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
        setInTune(cents) {
            if (typeof cents !== 'number') throw new TypeError('the in-tune range is a number of cents');
            return m._tunepitchWebTunerInTune(live(), cents) === 1;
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
    if (extension) Object.defineProperties(tuner, Object.getOwnPropertyDescriptors(extension.methods(m, live)));
    try {
        if (!tuner.setReference(a4)) throw new RangeError(`the reference pitch must be ${limits.minA4} to ${limits.maxA4} Hz`);
        if (!tuner.setTranspose(transpose))
            throw new RangeError(`the transposition must be ${limits.minTranspose} to ${limits.maxTranspose} semitones`);
        tuner.setFlats(flats);
        if (!tuner.setInTune(inTune))
            throw new RangeError(`the in-tune range must be above 0 to ${limits.maxInTuneCents} cents`);
        if (extension) extension.apply(tuner, own);
    } catch (e) {
        tuner.dispose();
        throw e;
    }
    return Object.freeze(tuner);
}
