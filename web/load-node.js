// SPDX-License-Identifier: MIT
// A module in node: its .wasm is read from beside this file, unless the
// caller gives the bytes (wasmBinary) or says where they are (locateFile).
import { readFile } from 'node:fs/promises';
import { instantiate } from './instance.js';
import { sharedModule } from './shared.js';

export function readModule(file) {
    return sharedModule(file, async ({ wasmBinary, locateFile } = {}) => {
        if (wasmBinary !== undefined) return instantiate(wasmBinary);
        const at = locateFile ? String(locateFile(file, '')) : new URL(`./${file}`, import.meta.url);
        return instantiate(await readFile(typeof at === 'string' && at.startsWith('file:') ? new URL(at) : at));
    });
}

export const wasm = /* @__PURE__ */ readModule('tunepitch-wasm.wasm');
