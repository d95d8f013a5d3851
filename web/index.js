// SPDX-License-Identifier: MIT
// tunepitch for browsers, workers and bundlers: plain ES modules, the
// .wasm fetched from beside them (see load-browser.js).
import { wasm } from './load-browser.js';
import { createLibrary } from './library.js';

export default function createTunepitch(options) {
    return createLibrary(wasm, options);
}
