// SPDX-License-Identifier: MIT
// The module in node: its .wasm is read from beside this file, unless the
// caller gives the bytes (wasmBinary) or says where they are (locateFile).
import { readFile } from 'node:fs/promises';
import createTunepitchModule from './tunepitch-wasm.js';
import { sharedModule } from './shared.js';

export const wasm = sharedModule(async (options = {}) => {
    const moduleOptions = { ...options };
    if (moduleOptions.wasmBinary === undefined) {
        const { locateFile } = moduleOptions;
        const file = locateFile ? String(locateFile('tunepitch-wasm.wasm', '')) : import.meta.url.replace(/[^/]*$/, 'tunepitch-wasm.wasm');
        moduleOptions.wasmBinary = await readFile(file.startsWith('file:') ? new URL(file) : file);
        delete moduleOptions.locateFile; // read already
    }
    return createTunepitchModule(moduleOptions);
});
