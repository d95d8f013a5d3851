// SPDX-License-Identifier: MIT
// Loading the WebAssembly module in a browser or a worker: the .wasm is
// fetched from beside this file, unless the caller says where it is
// (locateFile, as a bundler that moves it needs) or gives its bytes.
import createTunepitchModule from './tunepitch-wasm.js';

export async function loadModule(options = {}) {
    const moduleOptions = { ...options };
    if (moduleOptions.wasmBinary === undefined && moduleOptions.locateFile === undefined) {
        moduleOptions.locateFile = (file) => new URL(file, import.meta.url).href;
    }
    return createTunepitchModule(moduleOptions);
}
