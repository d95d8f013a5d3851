// SPDX-License-Identifier: MIT
// tunepitch for bundlers that would not copy the .wasm: the module carried
// in the code (see load-inline.js).
import { wasm } from './load-inline.js';
import { createLibrary } from './library.js';

export default function createTunepitch(options) {
    return createLibrary(wasm, options);
}
