// SPDX-License-Identifier: MIT
// Runs on the audio thread: mixes the microphone to mono and posts it to
// the page in blocks of 256 samples (the engine's hop), where the tuner
// engine runs.
class Capture extends AudioWorkletProcessor {
    constructor() {
        super();
        this.block = new Float32Array(256);
        this.filled = 0;
    }

    process(inputs) {
        const channels = inputs[0];
        if (channels && channels.length > 0) {
            const frames = channels[0].length;
            for (let i = 0; i < frames; ++i) {
                let sum = 0;
                for (const channel of channels) sum += channel[i];
                this.block[this.filled++] = sum / channels.length;
                if (this.filled === this.block.length) {
                    this.port.postMessage(this.block, [this.block.buffer]);
                    this.block = new Float32Array(256);
                    this.filled = 0;
                }
            }
        }
        return true;
    }
}

registerProcessor('capture', Capture);
