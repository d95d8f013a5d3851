// SPDX-License-Identifier: MIT
// The README's AudioWorklet recipe: the tuner from the bytes alone (a
// worklet has no URL and no fetch), fed in place through tuner.input.
import createTuner from './node_modules/tunepitch/tuner.js';

registerProcessor('tuner', class extends AudioWorkletProcessor {
    constructor({ processorOptions: { wasmBinary } }) {
        super();
        this.filled = 0;
        createTuner({ sampleRate, wasmBinary }).then((tuner) => { this.tuner = tuner; },
            (e) => this.port.postMessage({ error: String(e) }));
    }

    process([channels]) {
        const tuner = this.tuner;
        if (!tuner || !channels?.length) return true;
        for (const sample of channels[0]) {
            tuner.input[this.filled++] = sample;
            if (this.filled === tuner.hop) {
                this.filled = 0;
                if (tuner.analyse() && tuner.sounding && !this.told) {
                    this.told = true;
                    this.port.postMessage({ name: tuner.name, hop: tuner.hop });
                }
            }
        }
        return true;
    }
});
