// SPDX-License-Identifier: MIT
// tunepitch/tuner for node; the engine's ranges as `limits`.
import { wasm } from './load-node.js';
import { createTunerOn } from './tuner-core.js';

export { limits } from './limits.js';
export default function createTuner(options) {
    return createTunerOn(wasm, options);
}
