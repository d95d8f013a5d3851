// SPDX-License-Identifier: MIT
// A module in a browser, a worker or an AudioWorklet: fetched once from
// beside this file (a literal new URL(..., import.meta.url), which
// webpack, parcel and vite's build follow and copy; a function, so that an
// AudioWorklet, which has no URL, never makes one), unless the caller
// says where it is (locateFile) or gives its bytes (wasmBinary), which is
// all that an AudioWorklet, with neither fetch nor URL, can use.
import { instantiate } from './instance.js';
import { sharedModule } from './shared.js';

export function fetchedModule(file, url) {
    return sharedModule(file, async ({ wasmBinary, locateFile } = {}) => {
        if (wasmBinary !== undefined) return instantiate(wasmBinary);
        const at = locateFile ? locateFile(file, import.meta.url.replace(/[^/]*$/, '')) : url();
        const response = await fetch(at);
        if (!response.ok) throw new Error(`${at} answered HTTP ${response.status}`);
        return instantiate(response);
    });
}

export const wasm = /* @__PURE__ */ fetchedModule('tunepitch-wasm.wasm',
    () => new URL('./tunepitch-wasm.wasm', import.meta.url));
