// SPDX-License-Identifier: MIT
// The page's AudioWorklet processor (tuner/worklet.js) in node, under the
// few globals an AudioWorkletGlobalScope gives it (no URL, no fetch): it
// loads the engine from the bytes alone, names what it hears, tells the
// page only when what it shows changes, and allocates nothing per block,
// for one note and in strum view.
// Allocation is measured as the growth of the JavaScript heap and of array
// buffers over 20 s of blocks, with a young generation large enough that
// nothing is collected meanwhile: a buffer made per block (the page's old
// Float32Array(256) a hop) costs over 1 KB a block; V8's boxing of the few
// numbers read per analysis, which no script controls, under 50 bytes.
//   node --expose-gc --min-semi-space-size=64 worklet.test.mjs build/web/tuner
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { getHeapStatistics } from 'node:v8';
import { pathToFileURL } from 'node:url';

const tunerDir = process.argv[2];
const rate = 48000, quantum = 128;
let Processor = null;
const posted = [];
globalThis.sampleRate = rate;
globalThis.AudioWorkletProcessor = class {
    constructor() {
        this.port = { postMessage: (m) => posted.push(m), onmessage: null };
    }
};
globalThis.registerProcessor = (name, c) => {
    assert.equal(name, 'tunepitch-tuner');
    Processor = c;
};
const { URL: savedURL, fetch: savedFetch } = globalThis;
delete globalThis.URL;
delete globalThis.fetch;
await import(pathToFileURL(join(tunerDir, 'worklet.js')).href);
const wasmBinary = readFileSync(join(tunerDir, 'tunepitch-instruments-wasm.wasm')).buffer;
const processor = new Processor({ processorOptions: { wasmBinary, a4: 440, transpose: 2, flats: false } });
for (let i = 0; i < 100 && posted.length === 0; ++i) await new Promise((r) => setTimeout(r, 10));
globalThis.URL = savedURL;
globalThis.fetch = savedFetch;
assert.ok(posted[0]?.ready > 0, `the processor says it is ready: ${JSON.stringify(posted[0])}`);

// Two channels of a sound, made first and then given in render quanta as
// the browser gives them, so that only process() runs while the heap is
// measured: a steady tone, or a guitar's six strings plucked 12 ms apart,
// each a known number of cents off, ringing long (three harmonics each).
function tone(hz, seconds) {
    const samples = new Float32Array(Math.round((seconds * rate) / quantum) * quantum);
    for (let i = 0; i < samples.length; ++i) samples[i] = hz ? 0.4 * Math.sin((2 * Math.PI * hz * i) / rate) : 0;
    return samples;
}
const detunes = [-10, 8, -5, 12, 15, -12];
function strum(seconds) {
    const samples = new Float32Array(Math.round((seconds * rate) / quantum) * quantum);
    [40, 45, 50, 55, 59, 64].forEach((midi, k) => {
        const hz = 440 * 2 ** ((midi - 69) / 12 + detunes[k] / 1200), start = Math.round(0.012 * k * rate);
        for (let i = start; i < samples.length; ++i) {
            const t = (i - start) / rate, w = 2 * Math.PI * hz * t;
            samples[i] += 0.08 * Math.exp(-0.05 * t) * (Math.sin(w) + Math.sin(2 * w) / 2 + Math.sin(3 * w) / 3);
        }
    });
    return samples;
}
function run(sound) {
    const blocks = sound.length / quantum;
    const inputs = Array.from({ length: blocks }, (_, b) => {
        const channel = sound.subarray(b * quantum, (b + 1) * quantum);
        return [[channel, channel]];
    });
    let kept = true;
    globalThis.gc();
    const used = () => getHeapStatistics().used_heap_size + process.memoryUsage().arrayBuffers;
    const before = used();
    for (const block of inputs) kept = processor.process(block) && kept;
    return { blocks, kept, bytes: used() - before };
}

run(tone(440, 2)); // warmed up: the engine's first note, and the JIT's work
const warm = [...new Set(posted.filter((m) => m.sounding).map((m) => m.name))];
posted.length = 0;
const { blocks, bytes, kept } = run(tone(440, 20));

let failed = 0;
const check = (ok, text) => {
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
};
check(kept && bytes / blocks < 256,
    `${blocks} blocks of a held tone: ${(bytes / blocks).toFixed(1)} bytes of heap and buffers a block`);
check(posted.length === 0 && warm.join() === 'B4',
    `a held A4 on a B-flat instrument: named ${warm.join(', ')}, then ${posted.length} messages while it held steady`);
posted.length = 0;
processor.port.onmessage({ data: { flats: true, transpose: 1 } });
run(tone(440, 0.5));
check(posted.at(-1)?.name === 'Bb4', `transposed by one semitone, with flats: ${posted.at(-1)?.name}`);
posted.length = 0;
run(tone(0, 1));
check(posted.length === 1 && posted[0].sounding === false, `silence: ${posted.length} message, not sounding`);
// Strum view: the strings' readings within a cent of their detunes from a
// second after the strum, and no more allocated a block while they ring.
if (!globalThis.NOSTRUM) processor.port.onmessage({ data: { strum: 'auto' } });
const strings = strum(22), warmed = Math.round((2 * rate) / quantum) * quantum;
run(strings.subarray(0, warmed));
const read = posted.filter((m) => m.strum).at(-1)?.strum;
const off = read?.strings.map((x, k) => x.sounding ? Math.abs(x.cents - detunes[k]) : Infinity) ?? [];
check(read?.showAll === true && off.length === 6 && off.every((d) => d < 1), `a strum of six strings shows all, ` +
    `each string ${off.map((d) => d.toFixed(2)).join(', ')} c from its detune`);
posted.length = 0;
const ringing = run(strings.subarray(warmed));
check(ringing.kept && ringing.bytes / ringing.blocks < 256, `${ringing.blocks} blocks of the strum ringing: ` +
    `${(ringing.bytes / ringing.blocks).toFixed(1)} bytes of heap and buffers a block, ${posted.length} messages`);
processor.port.onmessage({ data: { stop: true } });
check(run(tone(0, 0.01)).kept === false, 'stopped, the processor asks to be dropped');
process.exit(failed ? 1 : 0);
