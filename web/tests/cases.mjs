// SPDX-License-Identifier: MIT
// One table of calls, run through the WebAssembly package and through the
// native library, which must agree bit for bit.  Text and char arguments
// are strings of bytes (code points 0 to 255); null is a null pointer.
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const INT_MIN = -2147483648, INT_MAX = 2147483647;
const { signatures } = await import(pathToFileURL(join(process.env.TUNEPITCH_PACKAGE, 'signatures.js')).href);

const texts = [
    'A4', 'a#4', 'Bb2', 'Cb0', 'E#4', 'B#9', 'g#9', 'A9', 'A#9', 'A 4', 'Ax4', 'AB4', 'A44', 'A04', 'Ac4', 'A#x',
    'C-1', 'C#-1', 'H4', '4A', '#4', '', 'A', 'A#', 'A4 ', 'A#4x', 'A4 and a very long tail', 'A\xff4', '\xc14',
    'A\x004', 'Ab', null,
];
const letters = ['A', 'a', 'C', 'G', 'g', 'B', 'H', '', '\xe1', ' '];
const mods = ['', ' ', '#', 'b', 'x', 'B', '\xff'];
const octaves = [INT_MIN, -1100, -1080, -1030, -100, -11, -2, -1, 0, 1, 4, 9, 10, 98, 99, 100, 998, 999, 1000, 1020,
    INT_MAX];
const midiNotes = [INT_MIN, -13, -1, 0, 1, 11, 12, 59, 60, 61, 69, 71, 119, 120, 127, 131, 132, 1199, 1212, 1213,
    12011, INT_MAX];
const frequencies = [0, -0, Infinity, -Infinity, NaN, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -440,
    15, 15.89273, 16, 16.3516, 16.83755, 17, 27.5, 31.78545, 31.78546, 32, 32.7032, 32.71, 65.4064, 261,
    261.6256103515625, 440, 441.3, 466.16, 16744, 1e300, 2 ** 100 * 29.1352];

// Every function with every input of its parameter types, the functions
// and types taken from the package's table, which the export list makes.
const inputs = {
    '': [[]],
    text: texts.map((t) => [t]),
    'char,char,int': letters.flatMap((l) => mods.flatMap((m) => octaves.map((o) => [l, m, o]))),
    int: midiNotes.map((n) => [n]),
    double: frequencies.map((x) => [x]),
};
export const cases = [];
export const results = {};
for (const [f, [parameters, returns]] of Object.entries(signatures)) {
    const rows = inputs[parameters.join()];
    if (!rows) throw new Error(`no inputs for ${f}(${parameters.join(', ')})`);
    for (const args of rows) cases.push([f, ...args]);
    results[f] = returns;
}
