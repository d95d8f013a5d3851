// SPDX-License-Identifier: MIT
// tunepitch/instruments for node; the engine's ranges as `limits`.
import { readModule } from './load-node.js';
import { createTunerOn } from './tuner-core.js';
import { instruments } from './instruments-core.js';

export { limits } from './limits.js';
const wasm = readModule('tunepitch-instruments-wasm.wasm');
export default function createTuner(options) {
    return createTunerOn(wasm, options, instruments);
}
