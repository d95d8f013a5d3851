// SPDX-License-Identifier: MIT
// tunepitch/instruments for bundlers that would not copy the .wasm: the
// module carried in the code (see load-inline.js); the engine's ranges as
// `limits`.
import { inlineModule } from './load-inline.js';
import { base64 } from './tunepitch-instruments-wasm-inline.js';
import { createTunerOn } from './tuner-core.js';
import { instruments } from './instruments-core.js';

export { limits } from './limits.js';
const wasm = inlineModule('tunepitch-instruments-wasm.wasm', base64);
export default function createTuner(options) {
    return createTunerOn(wasm, options, instruments);
}
