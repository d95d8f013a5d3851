// SPDX-License-Identifier: MIT
// tunepitch/tuner for browsers, workers, AudioWorklets and bundlers (see
// load-browser.js); the engine's ranges as `limits`.
import { wasm } from './load-browser.js';
import { createTunerOn } from './tuner-core.js';

export { limits } from './limits.js';
export default function createTuner(options) {
    return createTunerOn(wasm, options);
}
