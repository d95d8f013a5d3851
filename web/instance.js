// SPDX-License-Identifier: MIT
// An instance of tunepitch-wasm.wasm, a standalone module that emscripten
// links without its JavaScript runtime (web/CMakeLists.txt), so that the
// package carries only what the module imports: the maths that JavaScript
// has already (smaller than compiling libm in), and the notice of a grown
// memory, on which the views are made again.  The exports keep emscripten's
// names, with a leading underscore; HEAPU8 and HEAPF32 are always the
// current views.
// `source` is the module's bytes or a fetch's Response.
export async function instantiate(source) {
    const m = {};
    let exports = null;
    const views = () => {
        m.HEAPU8 = new Uint8Array(exports.memory.buffer);
        m.HEAPF32 = new Float32Array(exports.memory.buffer);
    };
    // Math's own functions, not wrappers, so that V8 calls them without
    // boxing more numbers than it must (worklet.test.mjs holds the audio
    // thread's heap growth a block to its bound).  Math.round takes a
    // half up where C's takes it away from zero: only a MIDI note exactly
    // 50 cents between two below A4 can differ, where either is as near.
    const env = {
        JS_cos: Math.cos,
        JS_sin: Math.sin,
        JS_tan: Math.tan,
        JS_atan2: Math.atan2,
        JS_round: Math.round,
        JS_pow: Math.pow,
        JS_log: Math.log,
        emscripten_notify_memory_growth: views,
    };
    const imports = { env };
    let result;
    if (typeof source.arrayBuffer !== 'function') {
        result = await WebAssembly.instantiate(source, imports);
    } else if (WebAssembly.instantiateStreaming && source.headers.get('content-type') === 'application/wasm') {
        result = await WebAssembly.instantiateStreaming(source, imports);
    } else {
        result = await WebAssembly.instantiate(await source.arrayBuffer(), imports);
    }
    exports = result.instance.exports;
    views();
    exports._initialize();
    for (const [name, value] of Object.entries(exports)) if (typeof value === 'function') m[`_${name}`] = value;
    return m;
}
