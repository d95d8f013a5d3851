// SPDX-License-Identifier: MIT
// The module in a browser, a worker or an AudioWorklet: fetched once from
// beside this file (a literal new URL(..., import.meta.url), which
// webpack, parcel and vite's build follow and copy), unless the caller
// says where it is (locateFile) or gives its bytes (wasmBinary), which is
// all that an AudioWorklet, with neither fetch nor URL, can use.
import { instantiate } from './instance.js';
import { sharedModule } from './shared.js';

export const wasm = sharedModule(async ({ wasmBinary, locateFile } = {}) => {
    if (wasmBinary !== undefined) return instantiate(wasmBinary);
    const url = locateFile ? locateFile('tunepitch-wasm.wasm', import.meta.url.replace(/[^/]*$/, ''))
        : new URL('./tunepitch-wasm.wasm', import.meta.url);
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url} answered HTTP ${response.status}`);
    return instantiate(response);
});
