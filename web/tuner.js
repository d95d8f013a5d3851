// SPDX-License-Identifier: MIT
// tunepitch/tuner: the tuner engine that tunepitch-tune, the LV2 plugin
// and the browser tuner show, on the same WebAssembly module as the
// library: mono samples in, what a tuner displays out.
import { loadModule } from '#load';
import { textOut } from './text.js';

export default async function createTuner(options = {}) {
    const { sampleRate, a4 = 440, ...moduleOptions } = options;
    if (typeof sampleRate !== 'number') throw new TypeError('give the sampleRate, in Hz');
    const m = await loadModule(moduleOptions);
    const hop = m._tunepitchWebTunerStart(sampleRate);
    if (hop === 0) throw new RangeError('the sample rate must be 8000 to 192000 Hz');
    const inputAt = m._tunepitchWebTunerInput() / 4, capacity = m._tunepitchWebTunerInputCapacity();
    const tuner = {
        hop,
        setReference(reference) {
            if (typeof reference !== 'number') throw new TypeError('the reference pitch is a number');
            return m._tunepitchWebTunerReference(reference) === 1;
        },
        process(samples) {
            if (!(samples instanceof Float32Array)) throw new TypeError('give the samples as a Float32Array');
            for (let at = 0; at < samples.length; at += capacity) {
                const part = samples.subarray(at, Math.min(samples.length, at + capacity));
                m.HEAPF32.set(part, inputAt);
                m._tunepitchWebTunerProcess(part.length);
            }
            return {
                sounding: m._tunepitchWebSounding() === 1,
                name: textOut(m, m._tunepitchWebName(), 7),
                midiNote: m._tunepitchWebMidiNote(),
                frequency: m._tunepitchWebFrequency(),
                cents: m._tunepitchWebCents(),
                level: m._tunepitchWebLevel(),
                time: m._tunepitchWebTime(),
            };
        },
    };
    if (!tuner.setReference(a4)) throw new RangeError('the reference pitch must be 415 to 466 Hz');
    return Object.freeze(tuner);
}
