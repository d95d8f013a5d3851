// SPDX-License-Identifier: MIT
// A module carried in the code, as base64, for bundlers that do not copy
// the .wasm that load-browser.js names (esbuild, rollup with node-resolve
// alone) or that move the code away from it (vite's dev server): the
// package's exports give this to every bundler that sets neither the
// "webpack" nor the "production" condition.  Decoded on the first call,
// without atob, which an AudioWorklet lacks; wasmBinary still wins.
import { instantiate } from './instance.js';
import { base64 } from './tunepitch-wasm-inline.js';
import { sharedModule } from './shared.js';

function decode(text) {
    const value = new Uint8Array(128);
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    for (let i = 0; i < 64; ++i) value[alphabet.charCodeAt(i)] = i;
    let end = text.length;
    while (end > 0 && text[end - 1] === '=') --end;
    const bytes = new Uint8Array((end * 3) >> 2);
    // Only the low 14 bits of `bits` are ever read, so its overflow drops nothing.
    for (let i = 0, bits = 0, count = 0, at = 0; i < end; ++i) {
        bits = (bits << 6) | value[text.charCodeAt(i)];
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes[at++] = (bits >> count) & 0xff;
        }
    }
    return bytes;
}

export function inlineModule(file, base64) {
    return sharedModule(file, ({ wasmBinary } = {}) => instantiate(wasmBinary ?? decode(base64)));
}

export const wasm = /* @__PURE__ */ inlineModule('tunepitch-wasm.wasm', base64);
