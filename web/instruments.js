// SPDX-License-Identifier: MIT
// tunepitch/instruments for browsers, workers, AudioWorklets and bundlers
// (see load-browser.js): the tuner of tunepitch/tuner with string mode,
// targets, temperaments and Scala files, on a module of its own; the
// engine's ranges as `limits`.
import { fetchedModule } from './load-browser.js';
import { createTunerOn } from './tuner-core.js';
import { instruments } from './instruments-core.js';

export { limits } from './limits.js';
const wasm = fetchedModule('tunepitch-instruments-wasm.wasm',
    () => new URL('./tunepitch-instruments-wasm.wasm', import.meta.url));
export default function createTuner(options) {
    return createTunerOn(wasm, options, instruments);
}
