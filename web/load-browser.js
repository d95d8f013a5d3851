// SPDX-License-Identifier: MIT
// Loading the WebAssembly module in a browser or a worker: the module's
// glue fetches its .wasm from beside itself (a literal new URL(...,
// import.meta.url), which bundlers such as vite follow), unless the caller
// says where it is (locateFile, as a bundler that moves it needs) or gives
// its bytes (wasmBinary).
import createTunepitchModule from './tunepitch-wasm.js';

export function loadModule(options = {}) {
    return createTunepitchModule({ ...options });
}
