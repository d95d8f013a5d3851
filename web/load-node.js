// SPDX-License-Identifier: MIT
// Loading the WebAssembly module in node: its .wasm is read from beside
// this file, unless the caller gives the bytes (wasmBinary) or says where
// they are (locateFile).
import createTunepitchModule from './tunepitch-wasm.js';

export async function loadModule(options = {}) {
    const moduleOptions = { ...options };
    if (moduleOptions.wasmBinary === undefined && moduleOptions.locateFile === undefined) {
        const { readFile } = await import('node:fs/promises');
        moduleOptions.wasmBinary = await readFile(new URL('./tunepitch-wasm.wasm', import.meta.url));
    }
    return createTunepitchModule(moduleOptions);
}
