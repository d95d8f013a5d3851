// SPDX-License-Identifier: MIT
// tunepitch for node: the .wasm read from beside this file.
import { wasm } from './load-node.js';
import { createLibrary } from './library.js';

export default function createTunepitch(options) {
    return createLibrary(wasm, options);
}
