// SPDX-License-Identifier: MIT
// The module in node: its .wasm is read from beside this file, unless the
// caller gives the bytes (wasmBinary) or says where they are (locateFile).
import { readFile } from 'node:fs/promises';
import { instantiate } from './instance.js';
import { sharedModule } from './shared.js';

export const wasm = sharedModule(async ({ wasmBinary, locateFile } = {}) => {
    if (wasmBinary !== undefined) return instantiate(wasmBinary);
    const file = locateFile ? String(locateFile('tunepitch-wasm.wasm', '')) : new URL('./tunepitch-wasm.wasm', import.meta.url);
    return instantiate(await readFile(typeof file === 'string' && file.startsWith('file:') ? new URL(file) : file));
});
