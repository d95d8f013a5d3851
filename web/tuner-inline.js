// SPDX-License-Identifier: MIT
// tunepitch/tuner for bundlers that would not copy the .wasm: the module
// carried in the code (see load-inline.js); the engine's ranges as `limits`.
import { wasm } from './load-inline.js';
import { createTunerOn } from './tuner-core.js';

export { limits } from './limits.js';
export default function createTuner(options) {
    return createTunerOn(wasm, options);
}
