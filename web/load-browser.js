// SPDX-License-Identifier: MIT
// The module in a browser, a worker or an AudioWorklet: the glue fetches
// its .wasm from beside itself (a literal new URL(..., import.meta.url),
// which bundlers follow), unless the caller says where it is (locateFile)
// or gives its bytes (wasmBinary).
import createTunepitchModule from './tunepitch-wasm.js';
import { sharedModule } from './shared.js';

export const wasm = sharedModule((options = {}) => {
    const moduleOptions = { ...options };
    // An AudioWorklet has no URL, which the glue's default location needs
    // even when it is given the bytes.
    if (moduleOptions.wasmBinary !== undefined && moduleOptions.locateFile === undefined)
        moduleOptions.locateFile = (file) => file;
    return createTunepitchModule(moduleOptions);
});
